import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { readingOf, reportReading, useReadingProgress } from "./reading-progress";

describe("reportReading", () => {
  it("changes what is read back only when the reading starts, comes a step further or ends", () => {
    const id = "workspace-steps";
    const seen: unknown[] = [];
    const { result, unmount } = renderHook(() => {
      const progress = useReadingProgress(id);
      seen.push(progress);
      return progress;
    });
    const cases: [number | null, { read: number; total: number } | null][] = [
      [0, { read: 0, total: 1000 }],
      [9, { read: 0, total: 1000 }],
      [10, { read: 10, total: 1000 }],
      [15, { read: 10, total: 1000 }],
      [999, { read: 999, total: 1000 }],
      [5000, { read: 1000, total: 1000 }],
      [null, null],
    ];
    for (const [read, expected] of cases) {
      act(() => reportReading(id, read === null ? null : { read, total: 1000 }));
      expect(readingOf(id)).toEqual(expected);
      expect(result.current).toEqual(expected);
    }
    // Drawn once at first, then once per change above: the reports within a step drew nothing.
    const of = (read: number) => ({ read, total: 1000 });
    expect(seen).toEqual([null, of(0), of(10), of(999), of(1000), null]);
    unmount();
  });

  it("keeps workspaces apart, and a new total is told at once", () => {
    reportReading("a", { read: 1, total: 3 });
    reportReading("b", { read: 0, total: 0 });
    reportReading("a", { read: 1, total: 4 });
    expect([readingOf("a"), readingOf("b"), readingOf("c")]).toEqual([{ read: 1, total: 4 }, { read: 0, total: 0 }, null]);
    reportReading("a", null);
    reportReading("b", null);
  });
});

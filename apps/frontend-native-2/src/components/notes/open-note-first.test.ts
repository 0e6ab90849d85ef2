import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { createOpenNoteFirst } from "./open-note-first";

afterEach(() => vi.useRealTimers());

describe("the notes list waits for the open note's editor", () => {
  it("reads at once when no note is open", () => {
    const gate = createOpenNoteFirst(3_000);
    const { result } = renderHook(() => gate.useListMayLoad(false));
    expect(result.current).toBe(true);
  });

  it("reads once the editor exists, and a list shown later does not wait", () => {
    const gate = createOpenNoteFirst(3_000);
    const first = renderHook(() => gate.useListMayLoad(true));
    expect(first.result.current).toBe(false);

    act(() => gate.noteEditorCreated());
    expect(first.result.current).toBe(true);
    expect(renderHook(() => gate.useListMayLoad(true)).result.current).toBe(true);
  });

  it("reads after the longest wait when the editor never comes, and then for good", () => {
    vi.useFakeTimers();
    const gate = createOpenNoteFirst(3_000);
    const { result } = renderHook(() => gate.useListMayLoad(true));
    act(() => void vi.advanceTimersByTime(2_999));
    expect(result.current).toBe(false);
    act(() => void vi.advanceTimersByTime(1));
    expect(result.current).toBe(true);
    expect(renderHook(() => gate.useListMayLoad(true)).result.current).toBe(true);
  });

  it("reads at once when the open note is closed while the list waits", () => {
    const gate = createOpenNoteFirst(3_000);
    const { result, rerender } = renderHook(({ noteOpen }) => gate.useListMayLoad(noteOpen), { initialProps: { noteOpen: true } });
    expect(result.current).toBe(false);
    rerender({ noteOpen: false });
    expect(result.current).toBe(true);
  });
});

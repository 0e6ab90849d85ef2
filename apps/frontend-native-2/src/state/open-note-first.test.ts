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

describe("the workspace's lists wait for the open note's editor", () => {
  it("settles once the editor exists, and at once from then on", async () => {
    const gate = createOpenNoteFirst(3_000);
    let settled = false;
    const waiting = gate.whenListsMayLoad().then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    gate.noteEditorCreated();
    await waiting;
    expect(settled).toBe(true);
    await expect(gate.whenListsMayLoad()).resolves.toBeUndefined();
  });

  it("settles after the longest wait when the editor never comes, which also opens the list", async () => {
    vi.useFakeTimers();
    const gate = createOpenNoteFirst(3_000);
    let settled = false;
    void gate.whenListsMayLoad().then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(2_999);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
    expect(renderHook(() => gate.useListMayLoad(true)).result.current).toBe(true);
  });
});

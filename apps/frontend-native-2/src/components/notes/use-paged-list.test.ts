import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CARD_MIN_HEIGHT_PX, listPageSize, usePageCount, usePagedList } from "./use-paged-list";

/** Observers the hook made, newest last; `see` reports the observed element as in view or not. */
const observers: FakeObserver[] = [];
class FakeObserver {
  observed: Element[] = [];
  disconnected = false;
  constructor(private readonly callback: IntersectionObserverCallback) {
    observers.push(this);
  }
  observe(element: Element) {
    this.observed.push(element);
  }
  disconnect() {
    this.disconnected = true;
  }
  see(inView: boolean) {
    const entries = this.observed.map((target) => ({ target, isIntersecting: inView }) as IntersectionObserverEntry);
    this.callback(entries, this as unknown as IntersectionObserver);
  }
}
const live = () => observers.filter((o) => !o.disconnected);

const items = (n: number) => Array.from({ length: n }, (_, i) => `note-${i}`);
/** The list as the notes list pages it: its own page count. */
const usePaged = (list: readonly string[], pageSize: number) => usePagedList(list, usePageCount(pageSize));

afterEach(() => {
  observers.length = 0;
  vi.unstubAllGlobals();
});

describe("usePagedList", () => {
  it.each([
    ["fewer items than a page", 3, 3, false],
    ["exactly a page", 10, 10, false],
    ["more than a page", 25, 10, true],
  ])("%s: shows the first page only", (_name, total, shown, hasMore) => {
    vi.stubGlobal("IntersectionObserver", FakeObserver);
    const { result } = renderHook(() => usePaged(items(total), 10));
    expect(result.current.shown).toEqual(items(total).slice(0, shown));
    expect(result.current.hasMore).toBe(hasMore);
  });

  it("adds a page each time the end comes into view, and stops watching once all are shown", () => {
    vi.stubGlobal("IntersectionObserver", FakeObserver);
    const { result } = renderHook(() => usePaged(items(25), 10));
    const end = document.createElement("div");
    act(() => result.current.endRef(end));
    expect(live()).toHaveLength(1);
    expect(live()[0]!.observed).toEqual([end]);

    act(() => live()[0]!.see(false));
    expect(result.current.shown).toHaveLength(10);

    act(() => live()[0]!.see(true));
    expect(result.current.shown).toEqual(items(20));
    expect(live()).toHaveLength(1);

    act(() => live()[0]!.see(true));
    expect(result.current.shown).toEqual(items(25));
    expect(result.current.hasMore).toBe(false);
    expect(live()).toHaveLength(0);
  });

  it("keeps what it shows when the items change, and shows new items in their place", () => {
    vi.stubGlobal("IntersectionObserver", FakeObserver);
    const { result, rerender } = renderHook(({ list }) => usePaged(list, 10), { initialProps: { list: items(25) } });
    act(() => result.current.endRef(document.createElement("div")));
    act(() => live()[0]!.see(true));
    rerender({ list: ["new", ...items(25)] });
    expect(result.current.shown).toEqual(["new", ...items(19)]);
  });

  it("shows every item where IntersectionObserver is missing", () => {
    vi.stubGlobal("IntersectionObserver", undefined);
    const { result } = renderHook(() => usePaged(items(25), 10));
    expect(result.current.shown).toEqual(items(25));
    expect(result.current.hasMore).toBe(false);
  });
});

describe("listPageSize", () => {
  it.each([
    ["the program's first window", 600, 12],
    ["a maximised window", 1040, 19],
    ["a window of exactly ten cards", 640, 12],
    ["a very tall window", 10_000, 50],
    ["a window of no height", 0, 12],
    ["an unknown height", Number.NaN, 12],
  ])("%s (%d px): %d cards", (_name, height, cards) => {
    expect(listPageSize(height)).toBe(cards);
  });

  it("draws cards beyond the window's bottom, so the list's end starts out of view", () => {
    for (const height of [300, 600, 777, 1200]) expect(listPageSize(height) * CARD_MIN_HEIGHT_PX).toBeGreaterThan(height + CARD_MIN_HEIGHT_PX);
  });

  it("is the first page of the notes list by default, sized by the window", () => {
    vi.stubGlobal("IntersectionObserver", FakeObserver);
    vi.stubGlobal("innerHeight", 600);
    const { result } = renderHook(() => usePagedList(items(100), usePageCount()));
    expect(result.current.shown).toEqual(items(12));
    expect(result.current.hasMore).toBe(true);
  });
});

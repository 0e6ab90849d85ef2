import { useCallback, useEffect, useState } from "react";

/** The least height of a card in the notes list (its `min-h-16`), in CSS pixels. */
export const CARD_MIN_HEIGHT_PX = 64;
/** Cards the list draws at first when the window's height is not known. */
const FALLBACK_PAGE_SIZE = 12;
/** Cards added beyond those that fill the window, so that the list's end starts below it. */
const PAGE_SLACK = 2;
/** The most cards a page holds, however tall the window. */
const MAX_PAGE_SIZE = 50;

/**
 * Cards the notes list draws at first, and adds each time its end comes into view: as many as a window of this
 * height holds at their least height, and a couple more. Each card holds its note's whole text in memory (about
 * a megabyte for a note of 1 KB), so cards that nobody has scrolled to are not drawn.
 */
export function listPageSize(windowHeight: number = typeof window === "undefined" ? NaN : window.innerHeight): number {
  if (!Number.isFinite(windowHeight) || windowHeight <= 0) return FALLBACK_PAGE_SIZE;
  return Math.min(MAX_PAGE_SIZE, Math.ceil(windowHeight / CARD_MIN_HEIGHT_PX) + PAGE_SLACK);
}

export interface PageCount {
  /** Items to show: a page at first; Infinity without IntersectionObserver. */
  count: number;
  /** Adds a page. */
  more(): void;
}

/** How many items a paged list shows, kept apart from the items so that they can be read only as far as shown. */
export function usePageCount(size?: number): PageCount {
  const observable = typeof IntersectionObserver !== "undefined";
  const [pageSize] = useState(() => size ?? listPageSize());
  const [count, setCount] = useState(pageSize);
  const more = useCallback(() => setCount((shown) => shown + pageSize), [pageSize]);
  return { count: observable ? count : Infinity, more };
}

/**
 * The first `pages.count` items, and a page more each time the element given to `endRef` (placed after
 * them) comes into view, so a long list draws (and loads) only what a person scrolls to. Without
 * IntersectionObserver every item is shown.
 */
export function usePagedList<T>(items: readonly T[], pages: PageCount) {
  const { count, more } = pages;
  const [end, setEnd] = useState<Element | null>(null);
  const endRef = useCallback((element: Element | null) => setEnd(element), []);
  const hasMore = items.length > count;

  useEffect(() => {
    if (!end || !hasMore) return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) more();
    });
    observer.observe(end);
    return () => observer.disconnect();
    // A new observer after each page: one that still sees the end reports it again and adds the next.
  }, [end, hasMore, count, more]);

  return { shown: items.slice(0, count), hasMore, endRef };
}

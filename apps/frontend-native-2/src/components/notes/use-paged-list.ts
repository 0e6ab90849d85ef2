import { useCallback, useEffect, useState } from "react";

/** Cards the notes list draws at first, and adds each time its end comes into view. */
export const LIST_PAGE_SIZE = 50;

export interface PageCount {
  /** Items to show: a page at first; Infinity without IntersectionObserver. */
  count: number;
  /** Adds a page. */
  more(): void;
}

/** How many items a paged list shows, kept apart from the items so that they can be read only as far as shown. */
export function usePageCount(pageSize = LIST_PAGE_SIZE): PageCount {
  const observable = typeof IntersectionObserver !== "undefined";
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

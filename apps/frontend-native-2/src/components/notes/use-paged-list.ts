import { useCallback, useEffect, useState } from "react";

/** Cards the notes list draws at first, and adds each time its end comes into view. */
export const LIST_PAGE_SIZE = 50;

/**
 * The first `pageSize` items, and a page more each time the element given to `endRef` (placed after
 * them) comes into view, so a long list draws (and loads) only what a person scrolls to. Without
 * IntersectionObserver every item is shown.
 */
export function usePagedList<T>(items: readonly T[], pageSize = LIST_PAGE_SIZE) {
  const observable = typeof IntersectionObserver !== "undefined";
  const [count, setCount] = useState(pageSize);
  const [end, setEnd] = useState<Element | null>(null);
  const endRef = useCallback((element: Element | null) => setEnd(element), []);
  const hasMore = observable && items.length > count;

  useEffect(() => {
    if (!end || !hasMore) return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) setCount((shown) => shown + pageSize);
    });
    observer.observe(end);
    return () => observer.disconnect();
    // A new observer after each page: one that still sees the end reports it again and adds the next.
  }, [end, hasMore, count, pageSize]);

  return { shown: observable ? items.slice(0, count) : items, hasMore, endRef };
}

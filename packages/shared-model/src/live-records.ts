import type { MaybeLoaded } from "jazz-tools";

/** The loaded records of a list that are not soft-deleted, in list order. */
export function liveRecords<T extends { $isLoaded: true; deleted: boolean }>(
  list: Iterable<MaybeLoaded<T> | null | undefined>,
): T[] {
  const live: T[] = [];
  for (const item of list) {
    if (item?.$isLoaded && !item.deleted) live.push(item);
  }
  return live;
}

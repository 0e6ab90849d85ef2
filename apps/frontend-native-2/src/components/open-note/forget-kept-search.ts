import { KEPT_ENTRIES_DATABASE, request } from "./kept-entries";
import { KEPT_SEARCHERS_DATABASE } from "./kept-searchers";

// The search's kept entries and searchers hold the notes' text in the clear; once nobody is signed in on this
// computer they are deleted from the local store.

const holders = new Set<() => void>();

/** `drop` is called when the kept search is forgotten: whatever holds some of it in the page lets it go. */
export function onKeptSearchForgotten(drop: () => void): () => void {
  holders.add(drop);
  return () => holders.delete(drop);
}

/** Deletes the kept entries and searchers of every account from the local store, after the page has let them go. */
export async function forgetKeptSearch(factory: IDBFactory = indexedDB): Promise<void> {
  for (const drop of holders) drop();
  await Promise.all([KEPT_ENTRIES_DATABASE, KEPT_SEARCHERS_DATABASE].map((name) => request(factory.deleteDatabase(name))));
}

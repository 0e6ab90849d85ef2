import { completed, openKeyedDatabase, request } from "./kept-entries";
import type { SearcherSnapshot } from "./note-searcher";

// The search worker's built searchers kept in the local store between launches, so that a later launch restores
// the searcher instead of building it again (which takes seconds on a large workspace).

/** The kept searchers, one per scope (the account and workspace). */
export interface KeptSearchers {
  /** The searcher kept for the scope, or null. */
  load(scope: string): Promise<SearcherSnapshot | null>;
  /** Keeps the snapshot as it is at the call: later changes to the searcher it came from are not kept. */
  save(scope: string, snapshot: SearcherSnapshot): Promise<void>;
}

export const KEPT_SEARCHERS_DATABASE = "sundew-note-searcher";
const STORE = "searchers";

interface StoredSearcher {
  key: string;
  snapshot: SearcherSnapshot;
}

/** The kept searchers in IndexedDB (a worker's or the page's). */
export function indexedDbKeptSearchers(factory: IDBFactory = indexedDB): KeptSearchers {
  let database: Promise<IDBDatabase> | null = null;
  let opened: IDBDatabase | null = null;
  const db = () =>
    (database ??= openKeyedDatabase(factory, KEPT_SEARCHERS_DATABASE, STORE).then((open) => (opened = open)));
  const write = (open: IDBDatabase, stored: StoredSearcher) => {
    const transaction = open.transaction(STORE, "readwrite");
    // The store copies the value within this call.
    transaction.objectStore(STORE).put(stored);
    return completed(transaction);
  };
  return {
    async load(scope) {
      const stored = (await request((await db()).transaction(STORE, "readonly").objectStore(STORE).get(scope))) as StoredSearcher | undefined;
      return stored?.snapshot ?? null;
    },
    save(scope, snapshot) {
      if (opened) return write(opened, { key: scope, snapshot });
      // The searcher may change while the store opens: the snapshot is copied now.
      const copy = structuredClone(snapshot);
      return db().then((open) => write(open, { key: scope, snapshot: copy }));
    },
  };
}

/** Kept searchers held in memory (copied as the local store copies them), for tests. */
export function memoryKeptSearchers(): KeptSearchers & { saved: number } {
  const kept = new Map<string, SearcherSnapshot>();
  const searchers = {
    saved: 0,
    load: async (scope: string) => {
      const snapshot = kept.get(scope);
      return snapshot ? structuredClone(snapshot) : null;
    },
    save: async (scope: string, snapshot: SearcherSnapshot) => {
      kept.set(scope, structuredClone(snapshot));
      searchers.saved += 1;
    },
  };
  return searchers;
}

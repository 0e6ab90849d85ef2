import { completed, openKeyedDatabase, request } from "./kept-entries";
import type { SearcherSnapshot } from "./note-searcher";
import { packSnapshot, unpackSnapshot } from "./packed-snapshot";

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

/** Where the searcher over the titles alone of a scope is kept, beside the scope's searcher. */
export const titlesScope = (scope: string) => `${scope}#titles`;
const STORE = "searchers";

/** A kept searcher: packed, or (kept by an earlier version, or holding what cannot be packed) as it is. */
interface StoredSearcher {
  key: string;
  packed?: Blob;
  snapshot?: SearcherSnapshot;
}

/** The snapshot as it is stored, copied within this call. */
function stored(scope: string, snapshot: SearcherSnapshot): StoredSearcher {
  try {
    return { key: scope, packed: packSnapshot(snapshot) };
  } catch {
    return { key: scope, snapshot: structuredClone(snapshot) };
  }
}

/** The snapshot a stored searcher holds; null for none. */
async function snapshotOf(record: StoredSearcher | undefined): Promise<SearcherSnapshot | null> {
  if (record?.packed instanceof Blob) return unpackSnapshot(record.packed);
  return record?.snapshot ?? null;
}

/** The kept searchers in IndexedDB (a worker's or the page's). */
export function indexedDbKeptSearchers(factory: IDBFactory = indexedDB): KeptSearchers {
  let database: Promise<IDBDatabase> | null = null;
  let opened: IDBDatabase | null = null;
  const db = () =>
    (database ??= openKeyedDatabase(factory, KEPT_SEARCHERS_DATABASE, STORE).then((open) => (opened = open)));
  const write = (open: IDBDatabase, record: StoredSearcher) => {
    const transaction = open.transaction(STORE, "readwrite");
    // The store copies the value within this call.
    transaction.objectStore(STORE).put(record);
    return completed(transaction);
  };
  return {
    async load(scope) {
      return snapshotOf((await request((await db()).transaction(STORE, "readonly").objectStore(STORE).get(scope))) as StoredSearcher | undefined);
    },
    save(scope, snapshot) {
      // The searcher may change while the store opens: the snapshot is copied now.
      const record = stored(scope, snapshot);
      return opened ? write(opened, record) : db().then((open) => write(open, record));
    },
  };
}

/** Kept searchers held in memory (stored as the local store stores them), for tests; `saved` lists each save's scope. */
export function memoryKeptSearchers(): KeptSearchers & { saved: string[] } {
  const kept = new Map<string, StoredSearcher>();
  const searchers = {
    saved: [] as string[],
    load: async (scope: string) => {
      const record = kept.get(scope);
      return snapshotOf(record?.snapshot ? structuredClone(record) : record);
    },
    save: async (scope: string, snapshot: SearcherSnapshot) => {
      kept.set(scope, stored(scope, snapshot));
      searchers.saved.push(scope);
    },
  };
  return searchers;
}

import type { NoteObjInIndex } from "./note-searcher";

// The search's converted notes kept in the page's local store between launches, so that a later launch converts
// only the notes whose text changed since.

/** One note as last converted: the version of its text it came from, and the entry made of it (null: none). */
export interface KeptNote {
  version: string;
  deleted: boolean;
  entry: NoteObjInIndex | null;
}

/** The kept notes of one workspace. */
export interface KeptEntries {
  load(): Promise<Map<string, KeptNote>>;
  save(notes: ReadonlyMap<string, KeptNote>): Promise<void>;
}

/** The local store's database; its one object store holds each workspace's notes in chunks. */
export const KEPT_ENTRIES_DATABASE = "sundew-note-search";
const STORE = "chunks";
/** Notes per stored record: each record is copied in one piece, so a chunk is kept small. */
const CHUNK_NOTES = 250;

type StoredNote = [id: string, version: string, deleted: boolean, entry: NoteObjInIndex | null];
interface StoredChunk {
  key: string;
  notes: StoredNote[];
}

/** The result of a request to the page's local store. */
export function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

/** A database of the local store with one object store whose records are keyed by their `key`. */
export function openKeyedDatabase(factory: IDBFactory, name: string, store: string): Promise<IDBDatabase> {
  const open = factory.open(name, 1);
  open.onupgradeneeded = () => open.result.createObjectStore(store, { keyPath: "key" });
  // A deletion (the kept search forgotten at sign-out) waits for every open connection: this one goes at once.
  return request(open).then((database) => {
    database.onversionchange = () => database.close();
    return database;
  });
}

/** Settles when the transaction has been stored, or failed. */
export function completed(transaction: IDBTransaction): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error);
  });
}

/** The chunks of one workspace: keys from "<scope>#" up to "<scope>#" and the highest character. */
const chunksOf = (scope: string) => IDBKeyRange.bound(`${scope}#`, `${scope}#\uffff`);
const chunkKey = (scope: string, index: number) => `${scope}#${String(index).padStart(6, "0")}`;

/**
 * The kept notes of `scope` (the account and workspace) in the page's IndexedDB. A store that cannot be opened
 * or read loads as empty (the search then converts every note); a save replaces the scope's notes in one
 * transaction, a chunk at a time, each chunk asked for once the one before has been stored.
 */
export function indexedDbKeptEntries(scope: string, factory: IDBFactory = indexedDB): KeptEntries {
  let database: Promise<IDBDatabase> | null = null;
  const db = () => (database ??= openKeyedDatabase(factory, KEPT_ENTRIES_DATABASE, STORE));
  return {
    async load() {
      const store = (await db()).transaction(STORE, "readonly").objectStore(STORE);
      const notes = new Map<string, KeptNote>();
      // A chunk at a time: each is copied into the page in a task of its own. All of them in one request were
      // copied in one task, 60-70 ms of the page's thread for 10,000 notes (about 10 ms a chunk this way).
      await new Promise<void>((resolve, reject) => {
        const cursor = store.openCursor(chunksOf(scope));
        cursor.onerror = () => reject(cursor.error);
        cursor.onsuccess = () => {
          const at = cursor.result;
          if (!at) return resolve();
          for (const [id, version, deleted, entry] of (at.value as StoredChunk).notes) notes.set(id, { version, deleted, entry });
          at.continue();
        };
      });
      return notes;
    },
    async save(notes) {
      const all: StoredNote[] = Array.from(notes, ([id, kept]) => [id, kept.version, kept.deleted, kept.entry]);
      const transaction = (await db()).transaction(STORE, "readwrite");
      const store = transaction.objectStore(STORE);
      const done = completed(transaction);
      const putChunk = (index: number) => {
        const from = index * CHUNK_NOTES;
        if (from >= all.length) return;
        store.put({ key: chunkKey(scope, index), notes: all.slice(from, from + CHUNK_NOTES) } satisfies StoredChunk).onsuccess = () => putChunk(index + 1);
      };
      store.delete(chunksOf(scope)).onsuccess = () => putChunk(0);
      await done;
    },
  };
}

/** Kept notes held in memory, for tests and for pages without a local store. */
export function memoryKeptEntries(initial: Iterable<[string, KeptNote]> = []): KeptEntries & { saved: number } {
  let notes = new Map(initial);
  const kept = {
    saved: 0,
    load: async () => new Map(notes),
    save: async (next: ReadonlyMap<string, KeptNote>) => {
      notes = new Map(next);
      kept.saved += 1;
    },
  };
  return kept;
}

import { Memento, Query, SearcherFactory, type DynamicSearcher, type EntityMatch } from "@m31coding/fuzzy-search";
import { installSuffixArrayBuilder } from "./suffix-array";

// The fuzzy searcher over index entries. It needs no DOM, so it runs in the search worker as well as in the page.

/** One note as the open-note search indexes it. */
export interface NoteObjInIndex {
  id: string;
  title: string;
  content: string;
}

/** Rows for the empty search text: the newest notes. */
export const EMPTY_QUERY_ROWS = 50;
/** Most rows a search text yields. */
export const QUERY_ROWS = 20;

/** What one update of the searcher did. */
export interface SearcherChanges {
  /** Entries added to or replaced in the searcher. */
  upserted: number;
  /** Entries taken out of the searcher (deleted, emptied or gone notes). */
  removed: number;
  /** Whether the searcher was built afresh from every entry. */
  rebuilt: boolean;
}

/**
 * A searcher's whole state as plain data that can be stored and copied (the library's memento), with the
 * updates it has taken since it was last built afresh.
 */
export interface SearcherSnapshot {
  updatesSinceRebuild: number;
  memento: unknown[];
}

const entryId = (entry: NoteObjInIndex) => entry.id;
/** Whether two entries of one note index the same text (the searcher then needs no update for it). */
const sameText = (a: NoteObjInIndex, b: NoteObjInIndex) => a.title === b.title && a.content === b.content;
const entryTerms = (entry: NoteObjInIndex) => [entry.title, entry.content];
const collator = new Intl.Collator(undefined, { numeric: true });

/**
 * Quality first, then the matched term, digit runs by number: the order one searcher gives. Matches merged from
 * the searcher's main and update parts come ordered by quality alone, so they are put in this order again.
 */
function byQualityAndTerm(a: EntityMatch<NoteObjInIndex>, b: EntityMatch<NoteObjInIndex>): number {
  if (a.quality !== b.quality) return a.quality > b.quality ? -1 : 1;
  return collator.compare(a.matchedString, b.matchedString);
}

function emptySearcher() {
  installSuffixArrayBuilder();
  return SearcherFactory.createDefaultSearcher<NoteObjInIndex, string>();
}

function indexedSearcher(entries: readonly NoteObjInIndex[]) {
  const searcher = emptySearcher();
  searcher.indexEntities([...entries], entryId, entryTerms);
  return searcher;
}

/** The matches of a non-empty search text, best first. */
function matchesOf(searcher: DynamicSearcher<NoteObjInIndex, string>, text: string): NoteObjInIndex[] {
  const matches = [...searcher.getMatches(new Query(text, QUERY_ROWS)).matches];
  return matches.sort(byQualityAndTerm).map((match) => match.entity);
}

/** A fuzzy search over the entries, each indexed under its title, then its content; synchronous, in this thread. */
export function createNoteSearch(entries: readonly NoteObjInIndex[]): (text: string) => NoteObjInIndex[] {
  const searcher = indexedSearcher(entries);
  const newest = entries.slice(0, EMPTY_QUERY_ROWS);
  return (text) => (text === "" ? newest : matchesOf(searcher, text));
}

/** Entries the searcher takes as updates before it is rebuilt: at least this many... */
const MIN_UPDATES_BEFORE_REBUILD = 200;
/** ...or this share of the indexed entries. Each update re-indexes every earlier update, so they must stay few. */
const UPDATE_SHARE_BEFORE_REBUILD = 0.2;

/**
 * A searcher kept between builds: it takes the changed entries as updates instead of indexing every entry again.
 * Building the searcher dominates a full build (its suffix array over all text grows faster than the text), so a
 * rebuild after a few edits costs about as much as those edits.
 */
export class IncrementalSearcher {
  private searcher: DynamicSearcher<NoteObjInIndex, string> | null = null;
  /** The entries the searcher holds, by id. */
  private indexed = new Map<string, NoteObjInIndex>();
  private updatesSinceRebuild = 0;

  /** Whether the searcher holds this very entry object. */
  holds(entry: NoteObjInIndex): boolean {
    return this.indexed.get(entry.id) === entry;
  }

  /**
   * Brings the searcher to exactly the entries with the ids of `order`: the entries of `upserts` (new or changed
   * since the last update), the held ones for every other id; an upsert with the text of the held entry changes
   * nothing. Fails, changing nothing, when an id is neither.
   */
  update(order: readonly string[], upserts: readonly NoteObjInIndex[]): SearcherChanges {
    const fresh = new Map(upserts.map((entry) => [entry.id, entry]));
    const wanted = new Map<string, NoteObjInIndex>();
    for (const id of order) {
      const held = this.indexed.get(id);
      const upsert = fresh.get(id);
      const entry = upsert && !(held && sameText(held, upsert)) ? upsert : held;
      if (!entry) throw new Error(`The search index has no entry for note ${id}`);
      wanted.set(id, entry);
    }
    const changed = [...wanted.values()].filter((entry) => this.indexed.get(entry.id) !== entry);
    const gone = [...this.indexed.keys()].filter((id) => !wanted.has(id));
    const limit = Math.max(MIN_UPDATES_BEFORE_REBUILD, UPDATE_SHARE_BEFORE_REBUILD * wanted.size);
    const rebuilt = this.searcher === null || this.updatesSinceRebuild + changed.length > limit;
    if (rebuilt) {
      this.searcher = indexedSearcher([...wanted.values()]);
      this.updatesSinceRebuild = 0;
    } else {
      if (gone.length > 0) this.searcher!.removeEntities(gone);
      if (changed.length > 0) this.searcher!.upsertEntities(changed, entryId, entryTerms);
      this.updatesSinceRebuild += changed.length;
    }
    this.indexed = wanted;
    return { upserted: rebuilt ? wanted.size : changed.length, removed: rebuilt ? 0 : gone.length, rebuilt };
  }

  /** The searcher's state, to restore later in place of a build; null before the first update. */
  snapshot(): SearcherSnapshot | null {
    if (!this.searcher) return null;
    const memento = new Memento();
    this.searcher.save(memento);
    return { updatesSinceRebuild: this.updatesSinceRebuild, memento: memento.objects };
  }

  /**
   * Takes the state of a snapshot, with the entries it holds, in place of the present one: the next update
   * indexes only what differs from them. Fails, changing nothing, when the snapshot cannot be read.
   */
  restore(snapshot: SearcherSnapshot): void {
    const searcher = emptySearcher();
    searcher.load(new Memento([...snapshot.memento]));
    const indexed = new Map(searcher.getEntities().map((entry) => [entry.id, entry]));
    this.searcher = searcher;
    this.indexed = indexed;
    this.updatesSinceRebuild = snapshot.updatesSinceRebuild;
  }

  /** The matches of a non-empty search text, best first; none before the first update. */
  find(text: string): NoteObjInIndex[] {
    return this.searcher ? matchesOf(this.searcher, text) : [];
  }
}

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

/** Whether an update changed what the searcher holds. */
export function searcherChanged(changes: SearcherChanges): boolean {
  return changes.rebuilt || changes.upserted > 0 || changes.removed > 0;
}

/**
 * A searcher's whole state as plain data that can be stored and copied (the library's memento), with the
 * updates it has taken since it was last built afresh.
 */
export interface SearcherSnapshot {
  updatesSinceRebuild: number;
  memento: unknown[];
  /**
   * Where parts of the memento that its other parts give again were left out (null in their place). Absent in
   * snapshots that hold every part.
   */
  derived?: { termIndexes: number[]; terms: number[] };
  /** What the searcher indexes of each entry, where not its title and content. */
  texts?: "title";
}

const entryId = (entry: NoteObjInIndex) => entry.id;
/** Whether two entries of one note index the same text (the searcher then needs no update for it). */
const sameText = (a: NoteObjInIndex, b: NoteObjInIndex) => a.title === b.title && a.content === b.content;
/** The texts an entry is indexed under. */
type TermsOf = (entry: NoteObjInIndex) => string[];
const entryTerms: TermsOf = (entry) => [entry.title, entry.content];
/** The terms of a searcher over the titles alone, whose entries hold no content. */
const titleTerms: TermsOf = (entry) => [entry.title];

/** Which texts of each entry a searcher indexes: the title, then the content (the search's), or the title alone. */
export type IndexedTexts = "title and content" | "title";
const TERMS: Record<IndexedTexts, TermsOf> = { "title and content": entryTerms, title: titleTerms };

/**
 * A substring searcher's term index, as it builds it: for each position of its text (the separator before each
 * term, then the term), the term it belongs to; -1 for the final separator.
 */
function termIndexOf(termLengths: Int32Array, textLength: number): Int32Array {
  const index = new Int32Array(textLength);
  let i = 0;
  for (let term = 0; term < termLengths.length; term++) {
    const end = i + termLengths[term]! + 1;
    if (end >= textLength) throw new Error("The kept searcher's term lengths exceed its text");
    index.fill(term, i, end);
    i = end;
  }
  if (textLength > 0) {
    if (i !== textLength - 1) throw new Error("The kept searcher's term lengths do not match its text");
    index[i] = -1;
  }
  return index;
}

/** An entity searcher's terms, as it builds them: each entry's terms in turn; null where an entry was removed. */
function termsOf(entries: unknown[], termsOfEntry: TermsOf): string[] | null {
  const terms: string[] = [];
  for (const entry of entries) {
    if (entry === null || typeof entry !== "object") return null;
    terms.push(...termsOfEntry(entry as NoteObjInIndex));
  }
  return terms;
}

const sameItems = <T,>(a: ArrayLike<T>, b: ArrayLike<T>) => {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
};

/** The text and term lengths around a term index at `i` of the memento, when they are there. */
function aroundTermIndex(memento: readonly unknown[], i: number): { text: string; lengths: Int32Array } | null {
  const [text, suffixes, , lengths] = memento.slice(i - 2, i + 2);
  if (typeof text !== "string" || !(suffixes instanceof Int32Array) || !(lengths instanceof Int32Array)) return null;
  return suffixes.length === text.length ? { text, lengths } : null;
}

/** The term index at `i` derived again from the text before it and the term lengths after it; null if none. */
function termIndexAt(memento: readonly unknown[], i: number): Int32Array | null {
  const around = aroundTermIndex(memento, i);
  if (!around) return null;
  try {
    return termIndexOf(around.lengths, around.text.length);
  } catch {
    return null;
  }
}

/** Whether `index` is the term index that these term lengths give (compared in place, without building it). */
function isTermIndexOf(index: Int32Array, lengths: Int32Array): boolean {
  let i = 0;
  for (let term = 0; term < lengths.length; term++) {
    const end = i + lengths[term]! + 1;
    if (end >= index.length) return false;
    for (; i < end; i++) if (index[i] !== term) return false;
  }
  return index.length === 0 ? lengths.length === 0 : i === index.length - 1 && index[i] === -1;
}

/** The terms at `i` derived again from the entries two places before them; null if none. */
const termsAt = (memento: readonly unknown[], i: number, termsOfEntry: TermsOf) =>
  Array.isArray(memento[i - 2]) ? termsOf(memento[i - 2] as unknown[], termsOfEntry) : null;

/**
 * The memento without what its other parts give again. An entity searcher keeps its entries, their ids, their
 * terms (the entries' own texts once more), two maps and its substring searcher; that one keeps its text, suffix
 * array, term index (as large as the suffix array) and term lengths. The terms and the term index make up about
 * 40 % of a large snapshot. Only a part equal to the one derived again is left out.
 */
function withoutDerived(objects: unknown[], termsOfEntry: TermsOf): Pick<SearcherSnapshot, "memento" | "derived"> {
  const memento = [...objects];
  const derived = { termIndexes: [] as number[], terms: [] as number[] };
  for (let i = 2; i < memento.length; i++) {
    const part = memento[i];
    if (part instanceof Int32Array) {
      const around = aroundTermIndex(memento, i);
      if (!around || part.length !== around.text.length || !isTermIndexOf(part, around.lengths)) continue;
      derived.termIndexes.push(i);
    } else if (Array.isArray(part) && part.length > 0 && typeof part[0] === "string") {
      const again = termsAt(memento, i, termsOfEntry);
      if (!again || !sameItems(again, part)) continue;
      derived.terms.push(i);
    } else {
      continue;
    }
    memento[i] = null;
  }
  return { memento, derived };
}

/** The memento with its left-out parts derived again; fails where a position does not hold one. */
function withDerived(snapshot: SearcherSnapshot, termsOfEntry: TermsOf): unknown[] {
  const memento = [...snapshot.memento];
  const { termIndexes = [], terms = [] } = snapshot.derived ?? {};
  const put = (i: number, part: unknown) => {
    if (!Number.isInteger(i) || i < 2 || i >= memento.length || memento[i] !== null || part === null) {
      throw new Error("The kept searcher has no part to derive there");
    }
    memento[i] = part;
  };
  if (!Array.isArray(terms) || !Array.isArray(termIndexes)) throw new Error("The kept searcher's derived parts cannot be read");
  for (const i of terms) put(i, Number.isInteger(i) ? termsAt(memento, i, termsOfEntry) : null);
  for (const i of termIndexes) put(i, Number.isInteger(i) ? termIndexAt(memento, i) : null);
  // The searcher keeps no part that is null: one left is a part left out and not derived again.
  if (memento.includes(null)) throw new Error("The kept searcher lacks a part");
  return memento;
}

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

function indexedSearcher(entries: readonly NoteObjInIndex[], termsOfEntry: TermsOf = entryTerms) {
  const searcher = emptySearcher();
  searcher.indexEntities([...entries], entryId, termsOfEntry);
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
  private readonly terms: TermsOf;

  /** `texts`: what it indexes of each entry; a searcher of titles alone is given entries whose content is "". */
  constructor(readonly texts: IndexedTexts = "title and content") {
    this.terms = TERMS[texts];
  }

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
      this.searcher = indexedSearcher([...wanted.values()], this.terms);
      this.updatesSinceRebuild = 0;
    } else {
      if (gone.length > 0) this.searcher!.removeEntities(gone);
      if (changed.length > 0) this.searcher!.upsertEntities(changed, entryId, this.terms);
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
    const snapshot: SearcherSnapshot = { updatesSinceRebuild: this.updatesSinceRebuild, ...withoutDerived(memento.objects, this.terms) };
    if (this.texts === "title") snapshot.texts = "title";
    return snapshot;
  }

  /**
   * Takes the state of a snapshot, with the entries it holds, in place of the present one: the next update
   * indexes only what differs from them. Fails, changing nothing, when the snapshot cannot be read.
   */
  restore(snapshot: SearcherSnapshot): void {
    if ((snapshot.texts ?? "title and content") !== this.texts) throw new Error("The kept searcher indexes other texts");
    const searcher = emptySearcher();
    searcher.load(new Memento(withDerived(snapshot, this.terms)));
    const indexed = new Map(searcher.getEntities().map((entry) => [entry.id, entry]));
    this.searcher = searcher;
    this.indexed = indexed;
    this.updatesSinceRebuild = snapshot.updatesSinceRebuild;
  }

  /** How many entries the searcher holds. */
  get size(): number {
    return this.indexed.size;
  }

  /** The held entries of these ids, in their order, at most `limit` of them; ids it does not hold are passed over. */
  held(ids: readonly string[], limit: number): NoteObjInIndex[] {
    const entries: NoteObjInIndex[] = [];
    for (const id of ids) {
      if (entries.length >= limit) break;
      const entry = this.indexed.get(id);
      if (entry) entries.push(entry);
    }
    return entries;
  }

  /** The matches of a non-empty search text, best first; none before the first update. */
  find(text: string): NoteObjInIndex[] {
    return this.searcher ? matchesOf(this.searcher, text) : [];
  }
}

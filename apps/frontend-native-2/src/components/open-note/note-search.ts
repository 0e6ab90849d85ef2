import { Query, SearcherFactory, type DynamicSearcher, type EntityMatch } from "@m31coding/fuzzy-search";
import { htmlToMd, titleForMd } from "@sundew/utils";
import { installSuffixArrayBuilder } from "./suffix-array";

/** One note as the open-note search indexes it. */
export interface NoteObjInIndex {
  id: string;
  title: string;
  content: string;
}

/** A note as read from the workspace. */
export interface IndexableNote {
  id: string;
  deleted: boolean;
  html: string;
}

export type NoteSearch = (text: string) => NoteObjInIndex[];

/** Rows for the empty search text: the newest notes. */
export const EMPTY_QUERY_ROWS = 50;
/** Most rows a search text yields. */
export const QUERY_ROWS = 20;

/** The index entry of one note, or null for a deleted note or one whose markdown is blank. */
function entryForNote(note: IndexableNote): NoteObjInIndex | null {
  if (note.deleted) return null;
  const content = htmlToMd(note.html);
  if (content.trim() === "") return null;
  return { id: note.id, title: titleForMd(content), content };
}

/** The index entries of the live, non-empty notes, in the given order (newest first). */
export function indexEntriesForNotes(notes: readonly IndexableNote[]): NoteObjInIndex[] {
  return notes.flatMap((note) => entryForNote(note) ?? []);
}

const entryId = (entry: NoteObjInIndex) => entry.id;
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

function searchOver(searcher: DynamicSearcher<NoteObjInIndex, string>, ordered: readonly NoteObjInIndex[]): NoteSearch {
  const newest = ordered.slice(0, EMPTY_QUERY_ROWS);
  return (text) => {
    if (text === "") return newest;
    const matches = [...searcher.getMatches(new Query(text, QUERY_ROWS)).matches];
    return matches.sort(byQualityAndTerm).map((match) => match.entity);
  };
}

function indexedSearcher(entries: readonly NoteObjInIndex[]) {
  installSuffixArrayBuilder();
  const searcher = SearcherFactory.createDefaultSearcher<NoteObjInIndex, string>();
  searcher.indexEntities([...entries], entryId, entryTerms);
  return searcher;
}

/** A fuzzy search over the entries, each indexed under its title, then its content. */
export function createNoteSearch(entries: readonly NoteObjInIndex[]): NoteSearch {
  return searchOver(indexedSearcher(entries), entries);
}

/** What one update of an incremental index did. */
export interface NoteIndexChanges {
  /** Notes whose HTML was converted to markdown (new or changed since the last update). */
  converted: number;
  /** Entries added to or replaced in the searcher. */
  upserted: number;
  /** Entries taken out of the searcher (deleted, emptied or gone notes). */
  removed: number;
  /** Whether the searcher was built afresh from every entry. */
  rebuilt: boolean;
}

/** Entries the searcher takes as updates before it is rebuilt: at least this many... */
const MIN_UPDATES_BEFORE_REBUILD = 200;
/** ...or this share of the indexed entries. Each update re-indexes every earlier update, so they must stay few. */
const UPDATE_SHARE_BEFORE_REBUILD = 0.2;

/**
 * The search of one workspace, kept between builds: a note's markdown is converted again only when its HTML
 * changed, and the searcher takes the changed entries as updates instead of indexing every note again. Building
 * the searcher dominates a full build (its suffix array over all text grows faster than the text), so a rebuild
 * after a few edits costs about as much as those edits.
 */
export class IncrementalNoteIndex {
  /** Per note id: the HTML last converted and the entry made of it. */
  private readonly converted = new Map<string, { html: string; deleted: boolean; entry: NoteObjInIndex | null }>();
  private searcher: DynamicSearcher<NoteObjInIndex, string> | null = null;
  /** The entries the searcher holds, by id. */
  private readonly indexed = new Map<string, NoteObjInIndex>();
  private updatesSinceRebuild = 0;

  /** The entries of the notes in their order, converting only notes not seen with the same HTML before. */
  entries(notes: readonly IndexableNote[]): { entries: NoteObjInIndex[]; converted: number } {
    const seen = new Set<string>();
    let converted = 0;
    const entries: NoteObjInIndex[] = [];
    for (const note of notes) {
      seen.add(note.id);
      let cached = this.converted.get(note.id);
      if (!cached || cached.html !== note.html || cached.deleted !== note.deleted) {
        cached = { html: note.html, deleted: note.deleted, entry: note.deleted ? null : entryForNote(note) };
        if (!note.deleted) converted += 1;
        this.converted.set(note.id, cached);
      }
      if (cached.entry) entries.push(cached.entry);
    }
    for (const id of this.converted.keys()) if (!seen.has(id)) this.converted.delete(id);
    return { entries, converted };
  }

  /** Brings the searcher to exactly these entries and returns a search over them. */
  update(entries: readonly NoteObjInIndex[]): { search: NoteSearch; changes: Omit<NoteIndexChanges, "converted"> } {
    const wanted = new Map(entries.map((entry) => [entry.id, entry]));
    const changed = entries.filter((entry) => this.indexed.get(entry.id) !== entry);
    const gone = [...this.indexed.keys()].filter((id) => !wanted.has(id));
    const limit = Math.max(MIN_UPDATES_BEFORE_REBUILD, UPDATE_SHARE_BEFORE_REBUILD * entries.length);
    const rebuilt = this.searcher === null || this.updatesSinceRebuild + changed.length > limit;
    if (rebuilt) {
      this.searcher = indexedSearcher(entries);
      this.updatesSinceRebuild = 0;
    } else {
      if (gone.length > 0) this.searcher!.removeEntities(gone);
      if (changed.length > 0) this.searcher!.upsertEntities(changed, entryId, entryTerms);
      this.updatesSinceRebuild += changed.length;
    }
    this.indexed.clear();
    for (const [id, entry] of wanted) this.indexed.set(id, entry);
    return {
      search: searchOver(this.searcher!, entries),
      changes: { upserted: rebuilt ? entries.length : changed.length, removed: rebuilt ? 0 : gone.length, rebuilt },
    };
  }
}

import { htmlToMd, titleForMd } from "@sundew/utils";
import { EMPTY_QUERY_ROWS, type NoteObjInIndex, type SearcherChanges } from "./note-searcher";
import { sliceCheckpoint, type SliceCheckpoint } from "./page-slices";
import { PageSearcher, SearchWorkerUnavailable, type NoteSearcherPart } from "./searcher-parts";

export { createNoteSearch, EMPTY_QUERY_ROWS, QUERY_ROWS, type NoteObjInIndex } from "./note-searcher";

/** A note as read from the workspace. */
export interface IndexableNote {
  id: string;
  deleted: boolean;
  html: string;
}

/**
 * The entries for a search text: the empty text gives the newest entries at once; any other text gives its
 * matches, at once when the page searches by itself, or as a promise when the search worker answers.
 */
export type NoteSearch = (text: string) => NoteObjInIndex[] | Promise<NoteObjInIndex[]>;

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

/** What one update of an incremental index did. */
export interface NoteIndexChanges extends SearcherChanges {
  /** Notes whose HTML was converted to markdown (new or changed since the last update). */
  converted: number;
}

export interface NoteIndexOptions {
  /** The searcher to use; the page's own when not given or when it gives none. */
  searcher?: () => NoteSearcherPart | undefined;
  /** Told when the search worker cannot serve and the page takes over the searching. */
  onFallback?: (error: SearchWorkerUnavailable) => void;
  /** The checkpoints of long loops in the page; slices of a few milliseconds when not given. */
  checkpoint?: () => SliceCheckpoint;
}

/**
 * The search of one workspace, kept between builds: a note's markdown is converted again only when its HTML
 * changed, and the searcher takes the changed entries as updates instead of indexing every note again. The
 * conversion (it needs the page's DOM) runs in slices between which the page handles input; the searcher runs in
 * the search worker when one is given, and falls back to the page when the worker cannot serve.
 */
export class IncrementalNoteIndex {
  /** Per note id: the HTML last converted and the entry made of it. */
  private readonly converted = new Map<string, { html: string; deleted: boolean; entry: NoteObjInIndex | null }>();
  private part: NoteSearcherPart;
  /** The entries of the last update. */
  private latest: readonly NoteObjInIndex[] = [];
  /** The update running or last run: updates run one after another. */
  private updating: Promise<unknown> = Promise.resolve();

  constructor(private readonly options: NoteIndexOptions = {}) {
    this.part = options.searcher?.() ?? new PageSearcher();
  }

  private checkpoint(): SliceCheckpoint {
    return this.options.checkpoint?.() ?? sliceCheckpoint();
  }

  /** The entries of the notes in their order, converting only notes not seen with the same HTML before. */
  async entries(notes: readonly IndexableNote[]): Promise<{ entries: NoteObjInIndex[]; converted: number }> {
    const checkpoint = this.checkpoint();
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
        const pause = checkpoint();
        if (pause) await pause;
      }
      if (cached.entry) entries.push(cached.entry);
    }
    for (const id of this.converted.keys()) if (!seen.has(id)) this.converted.delete(id);
    return { entries, converted };
  }

  /** Brings the searcher to exactly these entries and returns a search over them. */
  update(entries: readonly NoteObjInIndex[]): Promise<{ search: NoteSearch; changes: SearcherChanges & { inWorker: boolean } }> {
    const run = this.updating.then(() => this.updateNow(entries));
    this.updating = run.catch(() => undefined);
    return run;
  }

  /** Ends the search worker, if any. */
  close(): void {
    this.part.close();
  }

  private async updateNow(entries: readonly NoteObjInIndex[]) {
    let changes: SearcherChanges;
    try {
      changes = await this.part.update(entries, this.checkpoint());
    } catch (error) {
      if (!(error instanceof SearchWorkerUnavailable)) throw error;
      this.fallBack(error);
      changes = await this.part.update(entries, this.checkpoint());
    }
    this.latest = entries;
    const newest = entries.slice(0, EMPTY_QUERY_ROWS);
    const search: NoteSearch = (text) => (text === "" ? newest : this.find(text));
    return { search, changes: { ...changes, inWorker: this.part.inWorker } };
  }

  private fallBack(error: SearchWorkerUnavailable): void {
    if (!this.part.inWorker) return;
    this.part.close();
    this.part = new PageSearcher();
    this.options.onFallback?.(error);
  }

  private find(text: string): NoteObjInIndex[] | Promise<NoteObjInIndex[]> {
    const part = this.part;
    const answer = part.find(text);
    if (Array.isArray(answer)) return answer;
    return answer.catch(async (error: unknown) => {
      if (!(error instanceof SearchWorkerUnavailable)) throw error;
      // The worker broke after it was built: index the last entries in the page and answer from there.
      if (this.part === part) {
        this.fallBack(error);
        await this.update(this.latest);
      } else {
        await this.updating;
      }
      return this.find(text);
    });
  }
}

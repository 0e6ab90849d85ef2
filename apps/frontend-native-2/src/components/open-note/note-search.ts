import { htmlToMd, titleForMd } from "@sundew/utils";
import type { KeptEntries, KeptNote } from "./kept-entries";
import { EMPTY_QUERY_ROWS, type NoteObjInIndex, type SearcherChanges } from "./note-searcher";
import { markStart } from "@/lib/start-marks";
import { sliceCheckpoint, type SliceCheckpoint } from "./page-slices";
import { PageSearcher, SearchWorkerUnavailable, type KeptSearcherAnswers, type NoteSearcherPart } from "./searcher-parts";

export { createNoteSearch, EMPTY_QUERY_ROWS, QUERY_ROWS, type NoteObjInIndex } from "./note-searcher";

/** A note as read from the workspace. */
export interface IndexableNote {
  id: string;
  deleted: boolean;
  /** Its HTML, or how to read it (read only when the note has to be converted). */
  html: string | (() => string);
  /** What changes whenever its text changes; without one, the HTML itself is compared. */
  version?: string;
}

const htmlOf = (note: IndexableNote) => (typeof note.html === "string" ? note.html : note.html());
const versionOf = (note: IndexableNote) => note.version ?? htmlOf(note);

/**
 * The entries for a search text: the empty text gives the newest entries at once; any other text gives its
 * matches, at once when the page searches by itself, or as a promise when the search worker answers. A `partial`
 * search looks at the titles alone: a text it finds nothing for may still match a note's content.
 */
export type NoteSearch = ((text: string) => NoteObjInIndex[] | Promise<NoteObjInIndex[]>) & { readonly partial?: boolean };

/** The index entry of one note, or null for a deleted note or one whose markdown is blank. */
function entryForNote(note: IndexableNote): NoteObjInIndex | null {
  if (note.deleted) return null;
  const content = htmlToMd(htmlOf(note));
  if (content.trim() === "") return null;
  return { id: note.id, title: titleForMd(content), content };
}

/** The index entries of the live, non-empty notes, in the given order (newest first). */
export function indexEntriesForNotes(notes: readonly IndexableNote[]): NoteObjInIndex[] {
  return notes.flatMap((note) => entryForNote(note) ?? []);
}

/** Whether the note as last converted is the note at this version and deletion (it needs no conversion). */
const isCurrent = (cached: KeptNote | undefined, version: string, deleted: boolean): cached is KeptNote =>
  cached !== undefined && cached.version === version && cached.deleted === deleted;

/** What one update of an incremental index did. */
export interface NoteIndexChanges extends SearcherChanges {
  /** Notes whose HTML was converted to markdown (new or changed since the last update). */
  converted: number;
}

export interface NoteIndexOptions {
  /** The searcher to use; the page's own when not given or when it gives none. */
  searcher?: () => NoteSearcherPart | undefined;
  /** A searcher that answers from the titles kept from an earlier launch, while the whole kept one is read. */
  titles?: () => NoteSearcherPart | undefined;
  /** Told when the search worker cannot serve and the page takes over the searching. */
  onFallback?: (error: SearchWorkerUnavailable) => void;
  /** The checkpoints of long loops in the page; slices of a few milliseconds when not given. */
  checkpoint?: () => SliceCheckpoint;
  /** Where the converted notes are kept between launches: loaded before the first update, saved after a change. */
  kept?: KeptEntries;
  /** Told when the kept notes cannot be loaded (the index then converts every note) or saved. */
  onKeptError?: (error: unknown) => void;
}

/**
 * The search of one workspace, kept between builds: a note's markdown is converted again only when its text
 * changed (its version, or its HTML when it has none), and the searcher takes the changed entries as updates
 * instead of indexing every note again. With `kept`, the converted notes outlive the page: the first build
 * of a later launch converts only what changed since. The conversion (it needs the page's DOM) runs in slices
 * between which the page handles input; the searcher runs in the search worker when one is given, and falls
 * back to the page when the worker cannot serve.
 */
export class IncrementalNoteIndex {
  /** Per note id: the version last converted and the entry made of it. */
  private converted = new Map<string, KeptNote>();
  /** The kept notes, loaded once before the first conversion. */
  private loadingKept: Promise<void> | null = null;
  private part: NoteSearcherPart;
  /** The searcher over the kept titles, until the whole kept searcher answers. */
  private titlesPart: NoteSearcherPart | null;
  /** The entries of the last update. */
  private latest: readonly NoteObjInIndex[] = [];
  private updatedOnce = false;
  /** Whether an update has been asked for (it may still wait for the one before). */
  private updateAsked = false;
  /** The update running or last run: updates run one after another. */
  private updating: Promise<unknown> = Promise.resolve();

  constructor(private readonly options: NoteIndexOptions = {}) {
    this.part = options.searcher?.() ?? new PageSearcher();
    this.titlesPart = options.titles?.() ?? null;
  }

  private checkpoint(): SliceCheckpoint {
    return this.options.checkpoint?.() ?? sliceCheckpoint();
  }

  /** The entries of the notes in their order, converting only notes not seen with the same HTML before. */
  async entries(notes: readonly IndexableNote[]): Promise<{ entries: NoteObjInIndex[]; converted: number }> {
    await (this.loadingKept ??= this.loadKept());
    const checkpoint = this.checkpoint();
    const seen = new Set<string>();
    let converted = 0;
    let changed = false;
    const entries: NoteObjInIndex[] = [];
    for (const note of notes) {
      seen.add(note.id);
      let cached = this.converted.get(note.id);
      const version = note.deleted ? "" : versionOf(note);
      if (!isCurrent(cached, version, note.deleted)) {
        cached = { version, deleted: note.deleted, entry: note.deleted ? null : entryForNote(note) };
        if (!note.deleted) converted += 1;
        this.converted.set(note.id, cached);
        changed = true;
        const pause = checkpoint();
        if (pause) await pause;
      }
      if (cached.entry) entries.push(cached.entry);
    }
    for (const id of this.converted.keys()) {
      if (seen.has(id)) continue;
      this.converted.delete(id);
      changed = true;
    }
    if (changed && this.options.kept) {
      // A snapshot: later updates change the map while the store writes this one.
      this.options.kept.save(new Map(this.converted)).catch((error: unknown) => this.options.onKeptError?.(error));
    }
    return { entries, converted };
  }

  /**
   * Whether `entries` reads this note's HTML: it is live and new, changed (another version) or restored since it
   * was last converted, or has no version. The kept notes are loaded first.
   */
  async readsHtml(note: Omit<IndexableNote, "html">): Promise<boolean> {
    await (this.loadingKept ??= this.loadKept());
    if (note.deleted) return false;
    if (note.version === undefined) return true;
    return !isCurrent(this.converted.get(note.id), note.version, false);
  }

  /**
   * The entries kept from an earlier launch for these note ids, in their order, without converting anything;
   * null when none of them is kept (nothing to answer from before the notes themselves are read).
   */
  async keptEntries(ids: readonly string[]): Promise<NoteObjInIndex[] | null> {
    await (this.loadingKept ??= this.loadKept());
    let known = 0;
    const entries: NoteObjInIndex[] = [];
    for (const id of ids) {
      const cached = this.converted.get(id);
      if (!cached) continue;
      known += 1;
      if (cached.entry) entries.push(cached.entry);
    }
    return known > 0 ? entries : null;
  }

  /**
   * A search answered by the searcher kept from an earlier launch, before anything is updated and without reading
   * the kept notes: only the notes of `ids` (newest first) are listed. Null where the searcher kept none, or once
   * an update was asked for. Should the search worker break, the kept notes are searched in the page instead.
   */
  async keptSearch(ids: readonly string[]): Promise<NoteSearch | null> {
    let inPage: Promise<NoteSearch> | null = null;
    return this.answersOf(this.part, "whole", ids, (answer, text) =>
      answer.catch((error: unknown) => {
        if (!(error instanceof SearchWorkerUnavailable)) throw error;
        return (inPage ??= this.searchAfterWorkerBroke(ids)).then((search) => search(text));
      }),
    );
  }

  /**
   * A partial search over the titles kept from an earlier launch, limited to the notes of `ids`, from the searcher
   * given as `titles`; null where none was kept, or once an update was asked for or the whole kept searcher answers.
   * A failed answer is no rows: the whole searcher answers soon after.
   */
  async keptTitleSearch(ids: readonly string[]): Promise<NoteSearch | null> {
    const part = this.titlesPart;
    if (!part) return null;
    const search = await this.answersOf(part, "titles", ids, (answer) => answer.catch(() => []));
    return search && this.titlesPart === part ? Object.assign(search, { partial: true }) : null;
  }

  /** Ends the searcher over the kept titles: the whole kept searcher, or an update, answers from now on. */
  closeTitles(): void {
    this.titlesPart?.close();
    this.titlesPart = null;
  }

  /**
   * A search over what `part` kept from an earlier launch, limited to the notes of `ids`: the empty text at once,
   * any other through `guard`. Null where it kept nothing, could not answer, or an update was asked for meanwhile.
   * The moments it was read and its newest entries held are marked on the page's timeline under `name`.
   */
  private async answersOf(
    part: NoteSearcherPart,
    name: string,
    ids: readonly string[],
    guard: (answer: Promise<NoteObjInIndex[]>, text: string) => Promise<NoteObjInIndex[]>,
  ): Promise<NoteSearch | null> {
    if (this.updateAsked) return null;
    const kept: KeptSearcherAnswers | null = await part.kept();
    if (!kept || this.updateAsked) return null;
    markStart(`search-${name}-read`);
    let newest: NoteObjInIndex[];
    try {
      // Asked before the search is handed out, so that the empty text is answered at once, as after an update.
      newest = await kept.held(ids, EMPTY_QUERY_ROWS);
    } catch {
      return null;
    }
    if (this.updateAsked) return null;
    markStart(`search-${name}-held`);
    const listed = new Set(ids);
    return (text) => (text === "" ? newest : guard(kept.find(text).then((rows) => rows.filter((entry) => listed.has(entry.id))), text));
  }

  /** The search once the worker that kept the searcher broke: the latest update's, or one over the kept notes. */
  private async searchAfterWorkerBroke(ids: readonly string[]): Promise<NoteSearch> {
    if (this.updateAsked) {
      await this.updating;
      const newest = this.latest.slice(0, EMPTY_QUERY_ROWS);
      return (text) => (text === "" ? newest : this.find(text));
    }
    return (await this.update((await this.keptEntries(ids)) ?? [])).search;
  }

  /** Whether the searcher has been brought to a set of entries yet. */
  get updated(): boolean {
    return this.updatedOnce;
  }

  private async loadKept(): Promise<void> {
    if (!this.options.kept) return;
    try {
      const kept = await this.options.kept.load();
      // Conversions made while the store was read are newer than what it held.
      for (const [id, note] of this.converted) kept.set(id, note);
      this.converted = kept;
    } catch (error) {
      this.options.onKeptError?.(error);
    }
  }

  /** Brings the searcher to exactly these entries and returns a search over them. */
  update(entries: readonly NoteObjInIndex[]): Promise<{ search: NoteSearch; changes: SearcherChanges & { inWorker: boolean } }> {
    this.updateAsked = true;
    // Kept titles answer only until the searcher is brought to entries of this launch.
    this.closeTitles();
    const run = this.updating.then(() => this.updateNow(entries));
    this.updating = run.catch(() => undefined);
    return run;
  }

  /** Ends the search worker, if any. */
  close(): void {
    this.closeTitles();
    this.part.close();
  }

  /** Whether an update has been asked for: what was kept from an earlier launch no longer answers. */
  get asked(): boolean {
    return this.updateAsked;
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
    this.updatedOnce = true;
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

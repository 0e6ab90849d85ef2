import { Entry, SundewWorkspace } from "@sundew/jazz-schema";
import type { Account, co } from "jazz-tools";
import { markStart } from "@/lib/start-marks";
import { whenPageQuiet } from "@/lib/when-page-quiet";
import { logger } from "@/logger";
import { transactionCount } from "@/state/value-collector";
import { onKeptSearchForgotten } from "./forget-kept-search";
import { indexedDbKeptEntries } from "./kept-entries";
import { IncrementalNoteIndex, type IndexableNote, type NoteSearch } from "./note-search";
import { yieldToPage } from "./page-slices";
import { reportReading } from "./reading-progress";
import { SearchWorkerClient, type NoteSearcherPart, type SearchWorkerEndpoint } from "./searcher-parts";

/** Runs one build phase and logs its duration as a metric record. */
async function timed<T>(opKind: string, run: () => T | Promise<T>, details?: (result: T) => object): Promise<T> {
  const start = performance.now();
  let success = false;
  let extra: object = {};
  try {
    const result = await run();
    success = true;
    extra = details?.(result) ?? {};
    return result;
  } finally {
    logger().info(opKind, { opKind, duration: performance.now() - start, success, sd_log_metric: true, ...extra });
  }
}

/**
 * The index kept for the last workspace searched, so that a rebuild converts and indexes only what changed.
 * One is enough: the dialog searches the current workspace, and a workspace switch starts afresh.
 */
let kept: { key: string; index: IncrementalNoteIndex } | null = null;

// Signed out: the worker ends (with its store connection) and the next search starts afresh.
onKeptSearchForgotten(() => {
  kept?.index.close();
  kept = null;
  warmTitles?.part?.close();
  warmTitles = null;
});

/** Logs that the search runs in the page: no worker could start, or the one running broke. */
function warnSearchingInPage(error: unknown): void {
  logger().warn("Search worker unavailable, searching in the page", { error });
}

/**
 * The searcher in a worker of its own, starting from the one it kept for `scope` (with `titles`, the one over its
 * titles alone); none where the page cannot start one (it then searches by itself).
 */
function workerSearcher(scope: string, titles = false): NoteSearcherPart | undefined {
  try {
    const name = titles ? "note-search-titles" : "note-search";
    const worker = new Worker(new URL("./note-search.worker.ts", import.meta.url), { type: "module", name });
    return new SearchWorkerClient(worker as unknown as SearchWorkerEndpoint, undefined, scope, titles);
  } catch (error) {
    // Without the worker over the titles, the first answers wait for the whole searcher.
    if (!titles) warnSearchingInPage(error);
    return undefined;
  }
}

/**
 * The worker over the titles kept for a scope, started ahead of the scope's first search; a null part once it
 * found none kept.
 */
let warmTitles: { key: string; part: NoteSearcherPart | null } | null = null;

const scopeOf = (account: Account, workspaceId: string) => `${account.$jazz.id}/${workspaceId}`;

/**
 * Starts reading the titles an earlier launch kept for the workspace's search, so that the first search of this
 * launch answers without waiting for a worker to start and read them. A worker that finds none ends at once.
 */
export function warmKeptTitles(account: Account, workspaceId: string): void {
  const key = scopeOf(account, workspaceId);
  if (kept?.key === key || warmTitles?.key === key) return;
  warmTitles?.part?.close();
  const warm = { key, part: workerSearcher(key, true) ?? null };
  warmTitles = warm;
  void warm.part?.kept().then((answers) => {
    if (answers || warmTitles !== warm) return;
    warm.part?.close();
    warm.part = null;
  });
}

/** The searcher over the kept titles for `key`: the one started ahead if any (none if it found none), else a new one. */
function titlesFor(key: string): NoteSearcherPart | undefined {
  const warm = warmTitles?.key === key ? warmTitles : null;
  if (!warm) {
    warmTitles?.part?.close();
    warmTitles = null;
    return workerSearcher(key, true);
  }
  warmTitles = null;
  return warm.part ?? undefined;
}

function indexFor(account: Account, workspaceId: string): IncrementalNoteIndex {
  const key = scopeOf(account, workspaceId);
  if (kept?.key !== key) {
    kept?.index.close();
    kept = {
      key,
      index: new IncrementalNoteIndex({
        searcher: () => workerSearcher(key),
        titles: () => titlesFor(key),
        onFallback: warnSearchingInPage,
        kept: typeof indexedDB === "undefined" ? undefined : indexedDbKeptEntries(key),
        onKeptError: (error) => logger().warn("Kept search entries unavailable", { error }),
      }),
    };
  }
  return kept.index;
}

/** The cache key of a workspace's search index. */
export function fuzzyIndexKey(workspaceId: string) {
  return ["workspace-fuzzy-index", workspaceId] as const;
}

/** How long a built index answers before a reopening rebuilds it. */
export const FUZZY_INDEX_STALE_TIME = 10 * 1000;

/** The part of a synchronised text that changes with every edit: its transactions, counted over its sessions. */
interface VersionedText {
  $jazz: { id: string; raw?: { core?: { knownState?: () => { sessions: Record<string, number> } } } };
}

/**
 * A version of a note's text without reading it: its id and how many transactions it holds (they are only ever
 * added, so every edit gives a new count); undefined where the sync layer does not tell, so the HTML is compared.
 */
export function textVersion(text: VersionedText): string | undefined {
  const known = text.$jazz.raw?.core?.knownState?.();
  if (!known) return undefined;
  return `${text.$jazz.id}:${transactionCount(known.sessions)}`;
}

/**
 * Notes whose texts load together. The sync layer takes in each loaded text in the task that delivers it, and
 * the page's store delivers the answers that arrive together in one task: eight at a time blocked the page for
 * 60-150 ms per batch, one at a time costs a few tens of ms and about the same time in all.
 */
export const NOTES_PER_LOAD = 1;

/** A note with its text, or null where it cannot be loaded. */
type LoadedNote = co.loaded<typeof Entry, { text: true }> | null;

/** Notes read ahead of the local store: reading waits while more texts than this are still to be stored. */
export const UNSTORED_AHEAD = 20;
/** How long one wait for the local store may take; after one longer, the reading no longer waits for it. */
export const STORE_WAIT_MS = 5_000;

/** Settles once the page's local store holds the note's text as the page has it; at once without a local store. */
function textStored(note: LoadedNote, loadAs: Account): Promise<void> {
  const core = note?.text.$jazz.raw?.core;
  const storage = loadAs.$jazz.localNode.storage;
  return core && storage ? storage.waitForSync(core.id, core) : Promise.resolve();
}

export interface SliceOptions {
  perLoad?: number;
  /** When the local store holds a loaded note's text (the page's store by default). */
  stored?: (note: LoadedNote) => Promise<void>;
  storeWaitMs?: number;
  /** Told how many notes have been read, after each slice. */
  onRead?: (read: number) => void;
}

/**
 * The notes of the list, in its order, each loaded with its text and handed to `read`: a few at a time, the page
 * given its turn between them, instead of the whole workspace resolved in one go (which takes every text in
 * within one task). Only what `read` returns is kept, so that a text is let go once it has been read: holding
 * every loaded note until the last had loaded held the whole workspace's history at once. A text that came from
 * the sync server stays in memory until the local store has written it, and the store writes more slowly than
 * the page reads, so the reading keeps at most `UNSTORED_AHEAD` texts ahead of it; a store that stops answering
 * is no longer waited for.
 */
export async function loadNotesInSlices<T>(
  ids: readonly string[],
  loadAs: Account,
  read: (note: LoadedNote) => T | Promise<T>,
  { perLoad = NOTES_PER_LOAD, stored = (note) => textStored(note, loadAs), storeWaitMs = STORE_WAIT_MS, onRead }: SliceOptions = {},
): Promise<T[]> {
  const results: T[] = [];
  const unstored: Promise<void>[] = [];
  let storeStalled = false;
  for (let start = 0; start < ids.length; start += perLoad) {
    const batch = await Promise.all(
      ids.slice(start, start + perLoad).map((id) => Entry.load(id, { loadAs, resolve: { text: true } })),
    );
    for (const note of batch) {
      const loaded = note.$isLoaded ? note : null;
      if (!storeStalled) unstored.push(stored(loaded));
      results.push(await read(loaded));
    }
    while (!storeStalled && unstored.length > UNSTORED_AHEAD) {
      let timer: ReturnType<typeof setTimeout> | undefined;
      const timedOut = new Promise<boolean>((resolve) => (timer = setTimeout(() => resolve(true), storeWaitMs)));
      storeStalled = await Promise.race([unstored.shift()!.then(() => false), timedOut]);
      clearTimeout(timer);
    }
    onRead?.(results.length);
    await yieldToPage();
  }
  return results;
}

/**
 * What the index takes of a loaded note. Its HTML is read at once where the index will convert it, and not at
 * all where the index holds its version already (reading a rich text's HTML walks its whole history).
 */
async function indexable(note: LoadedNote, index: IncrementalNoteIndex): Promise<IndexableNote | null> {
  if (!note) return null;
  const described = { id: note.$jazz.id, deleted: note.deleted, version: textVersion(note.text) };
  return { ...described, html: (await index.readsHtml(described)) ? note.text.toString() : "" };
}

/**
 * The build from the notes running for each index. A second build asked for meanwhile (the dialog opened again)
 * takes the running one's result instead of reading every note a second time beside it.
 */
const building = new WeakMap<IncrementalNoteIndex, Promise<NoteSearch>>();

function buildOnce(account: Account, workspaceId: string, index: IncrementalNoteIndex): Promise<NoteSearch> {
  const running = building.get(index);
  if (running) return running;
  const build = buildFromNotes(account, workspaceId, index).finally(() => building.delete(index));
  building.set(index, build);
  return build;
}

/**
 * When the build over the notes as they are now starts, once a search from what an earlier launch kept answers:
 * when the page's main thread has been free for a moment (whoever types in the dialog has paused), 3 s later at
 * the latest. The build takes the main thread in slices for as long as the notes take to read (minutes for
 * thousands); started at once, its first slices ran beside the dialog's first answers.
 */
const FRESH_BUILD_START = { quietMs: 300, tickMs: 50, slackMs: 25, maxWaitMs: 3_000 };

export interface BuildOptions {
  /**
   * Takes the search over the notes as they are now, when the search first returned answers from the entries
   * kept from an earlier launch (before the notes were read).
   */
  onFresher?: (search: NoteSearch) => void;
  /** Settles when that build may start (by default once the page is quiet, `FRESH_BUILD_START`). */
  freshStart?: () => Promise<void>;
}

/**
 * Loads every note of the workspace and builds its search; fails with "Workspace not found". With `onFresher`,
 * a launch's first build answers at once from the entries kept from an earlier launch, and hands over the search
 * over the notes as they are now once they have been read (a snapshot, as every index is, only older).
 */
export async function buildFuzzySearch(account: Account, workspaceId: string, options: BuildOptions = {}): Promise<NoteSearch> {
  markStart("search-started");
  const index = indexFor(account, workspaceId);
  const { onFresher, freshStart = () => whenPageQuiet(FRESH_BUILD_START) } = options;
  const fromNotes = () => buildOnce(account, workspaceId, index);
  if (!onFresher || index.updated) return fromNotes();
  const ids = await listedNotes(account, workspaceId);
  markStart("search-listed");
  const freshWhenStarted = () => freshStart().then(fromNotes);
  const early = await answerFromKeptFirst(index, ids, freshWhenStarted, onFresher, (error) =>
    logger().error("Failed to create fuzzy searcher", { error, workspaceId }),
  );
  return early ?? fromNotes();
}

/**
 * A search over what an earlier launch kept for `ids`, while `fromNotes` builds the one over the notes as they
 * are now. The searcher the worker kept answers as soon as it has been read; until then, where the searcher over
 * the titles alone is read first, a partial search over the titles answers. Without a kept searcher the entries
 * the page kept are indexed first. Each later search is handed to `onFresher` (the notes as they are now last, and
 * never replaced by an older one); a failure to `onFailed`. Null, starting nothing, when nothing is kept.
 */
export async function answerFromKeptFirst(
  index: IncrementalNoteIndex,
  ids: readonly string[],
  fromNotes: () => Promise<NoteSearch>,
  onFresher: (search: NoteSearch) => void,
  onFailed: (error: unknown) => void,
): Promise<NoteSearch | null> {
  const whole = timed("fuzzy-index-restore-kept", () => wholeKeptSearch(index, ids), (search) => ({ restored: search !== null }));
  const titles = await Promise.race([whole.then(() => null), index.keptTitleSearch(ids)]);
  let handed = 0;
  const handOver = (stage: number, search: NoteSearch | null) => {
    if (!search || stage <= handed) return;
    handed = stage;
    markStart(`search-handed-${stage === 1 ? "whole" : "fresh"}`);
    // The titles answer until a fuller search takes their place.
    index.closeTitles();
    onFresher(search);
  };
  let search = titles;
  if (search) {
    whole.then((fuller) => handOver(1, fuller), onFailed);
  } else {
    index.closeTitles();
    search = await whole;
  }
  if (!search) return null;
  fromNotes().then((fresh) => handOver(2, fresh), onFailed);
  return search;
}

/** The search over the searcher the worker kept, or else over the entries the page kept; null for neither. */
async function wholeKeptSearch(index: IncrementalNoteIndex, ids: readonly string[]): Promise<NoteSearch | null> {
  const restored = await index.keptSearch(ids);
  if (restored) return restored;
  const kept = await index.keptEntries(ids);
  // Once the notes as they are now are being indexed, the kept entries would only take their place.
  if (!kept || index.asked) return null;
  return (await timed("fuzzy-index-create-kept", () => index.update(kept), ({ changes }) => changes)).search;
}

/** The ids of the workspace's notes, newest first; fails with "Workspace not found". */
async function listedNotes(account: Account, workspaceId: string): Promise<string[]> {
  const loaded = await SundewWorkspace.load(workspaceId, { loadAs: account, resolve: { notes: true } });
  if (!loaded.$isLoaded) throw new Error("Workspace not found");
  return Array.from(loaded.notes.$jazz.refs, (ref) => ref.id);
}

/** Reads every note and brings the index to them; how far the reading has come is reported until the build ends. */
async function buildFromNotes(account: Account, workspaceId: string, index: IncrementalNoteIndex): Promise<NoteSearch> {
  try {
    const notes = await timed("fuzzy-index-load-ws", async () => {
      const ids = await listedNotes(account, workspaceId);
      const total = ids.length;
      reportReading(workspaceId, { read: 0, total });
      const onRead = (read: number) => reportReading(workspaceId, { read, total });
      const read = await loadNotesInSlices(ids, account, (note) => indexable(note, index), { onRead });
      return read.filter((note): note is IndexableNote => note !== null);
    });
    const { entries } = await timed("fuzzy-index-parse-notes", () => index.entries(notes), ({ converted }) => ({ converted }));
    const { search } = await timed("fuzzy-index-create", () => index.update(entries), ({ changes }) => changes);
    return search;
  } finally {
    reportReading(workspaceId, null);
  }
}

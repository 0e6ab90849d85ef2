import { Query, SearcherFactory } from "@m31coding/fuzzy-search";
import { SundewWorkspace } from "@sundew/jazz-schema";
import { htmlToMd, titleForMd } from "@sundew/utils";
import type { Account } from "jazz-tools";
import { logger } from "@/logger";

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

/** The index entries of the live, non-empty notes, in the given order (newest first). */
export function indexEntriesForNotes(notes: readonly IndexableNote[]): NoteObjInIndex[] {
  return notes.flatMap((note) => {
    if (note.deleted) return [];
    const content = htmlToMd(note.html);
    if (content.trim() === "") return [];
    return [{ id: note.id, title: titleForMd(content), content }];
  });
}

/** A fuzzy search over the entries, each indexed under its title, then its content. */
export function createNoteSearch(entries: readonly NoteObjInIndex[]): NoteSearch {
  const searcher = SearcherFactory.createDefaultSearcher<NoteObjInIndex, string>();
  searcher.indexEntities(
    [...entries],
    (entry) => entry.id,
    (entry) => [entry.title, entry.content],
  );
  return (text) => {
    if (text === "") return searcher.getEntities().slice(0, EMPTY_QUERY_ROWS);
    return searcher.getMatches(new Query(text, QUERY_ROWS)).matches.map((match) => match.entity);
  };
}

/** Runs one build phase and logs its duration as a metric record. */
async function timed<T>(opKind: string, run: () => T | Promise<T>): Promise<T> {
  const start = performance.now();
  let success = false;
  try {
    const result = await run();
    success = true;
    return result;
  } finally {
    logger().info(opKind, { opKind, duration: performance.now() - start, success, sd_log_metric: true });
  }
}

/** The cache key of a workspace's search index. */
export function fuzzyIndexKey(workspaceId: string) {
  return ["workspace-fuzzy-index", workspaceId] as const;
}

/** How long a built index answers before a reopening rebuilds it. */
export const FUZZY_INDEX_STALE_TIME = 10 * 1000;

/** Loads every note of the workspace and builds its search; fails with "Workspace not found". */
export async function buildFuzzySearch(account: Account, workspaceId: string): Promise<NoteSearch> {
  const workspace = await timed("fuzzy-index-load-ws", async () => {
    const loaded = await SundewWorkspace.load(workspaceId, {
      loadAs: account,
      resolve: { notes: { $each: { text: true, $onError: "catch" } } },
    });
    if (!loaded.$isLoaded) throw new Error("Workspace not found");
    return loaded;
  });
  const entries = await timed("fuzzy-index-parse-notes", () =>
    indexEntriesForNotes(
      workspace.notes.flatMap((note) =>
        note?.$isLoaded ? [{ id: note.$jazz.id, deleted: note.deleted, html: note.text.toString() }] : [],
      ),
    ),
  );
  return timed("fuzzy-index-create", () => createNoteSearch(entries));
}

import { SundewWorkspace } from "@sundew/jazz-schema";
import type { Account } from "jazz-tools";
import { logger } from "@/logger";
import { createNoteSearch, indexEntriesForNotes, type NoteSearch } from "./note-search";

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

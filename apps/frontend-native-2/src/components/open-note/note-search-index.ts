import { SundewWorkspace } from "@sundew/jazz-schema";
import type { Account } from "jazz-tools";
import { logger } from "@/logger";
import { IncrementalNoteIndex, type NoteSearch } from "./note-search";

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

function indexFor(account: Account, workspaceId: string): IncrementalNoteIndex {
  const key = `${account.$jazz.id}/${workspaceId}`;
  if (kept?.key !== key) kept = { key, index: new IncrementalNoteIndex() };
  return kept.index;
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
  const index = indexFor(account, workspaceId);
  const { entries } = await timed(
    "fuzzy-index-parse-notes",
    () =>
      index.entries(
        workspace.notes.flatMap((note) =>
          note?.$isLoaded ? [{ id: note.$jazz.id, deleted: note.deleted, html: note.text.toString() }] : [],
        ),
      ),
    ({ converted }) => ({ converted }),
  );
  const { search } = await timed("fuzzy-index-create", () => index.update(entries), ({ changes }) => changes);
  return search;
}

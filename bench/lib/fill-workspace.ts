// Fills a workspace with generated notes from a second session of the signed-in person's sync account (as if
// written on another computer): the same records the page's `newNote` makes, sent to the sync server in one
// go, so a workspace of 10,000 notes is made in minutes instead of through the page. The page then reads
// them from the sync server on its next launch.
import { noteHtml } from "./workspace-probes.ts";

const SYNC_URL = "ws://127.0.0.1:4200/?key=dev@sundew.local";

export interface SyncCredentials {
  accountID: string;
  accountSecret: string;
}

/** The sync account the page keeps in its local storage (the value of "jazz-logged-in-secret"). */
export function pageSyncAccount(localStorage: Record<string, string>): SyncCredentials {
  const raw = localStorage["jazz-logged-in-secret"];
  if (!raw) throw new Error("the page keeps no sync account");
  const { accountID, accountSecret } = JSON.parse(raw) as SyncCredentials;
  return { accountID, accountSecret };
}

/**
 * Creates generated notes `1`..`count` (oldest first, so note `count` ends up newest) in the workspace with the
 * workspace's own `newNote`, as the person who made the workspace's first note, and waits until the sync server
 * holds them all. Resolves to the ids of the oldest and the newest of them.
 */
export async function fillWorkspace(
  credentials: SyncCredentials,
  workspaceId: string,
  count: number,
  log: (line: string) => void,
): Promise<{ oldestId: string; newestId: string }> {
  const { startWorker } = await import("jazz-tools/worker");
  const { WebSocket } = await import("ws");
  const { Entry, SundewWorkspace } = await import("@sundew/jazz-schema");
  const { workspaceActions } = await import("@sundew/shared-model");
  const { worker, shutdownWorker, waitForConnection } = await startWorker({
    ...credentials,
    syncServer: SYNC_URL,
    WebSocket: WebSocket as never,
    skipInboxLoad: true,
    asActiveAccount: false,
  });
  try {
    await waitForConnection();
    const workspace = await SundewWorkspace.load(workspaceId, {
      resolve: { activityFeed: true, notes: true, tags: true, collections: true, quests: true, attachments: true },
      loadAs: worker,
    });
    if (!workspace.$isLoaded) throw new Error(`the workspace ${workspaceId} does not load`);
    const first = workspace.notes[0];
    const intro = first ? await Entry.load(first.$jazz.id, { loadAs: worker }) : null;
    if (!intro?.$isLoaded) throw new Error("the workspace's first note does not load");
    const actions = workspaceActions({ clerkUserId: intro.creatorClerkUserId, workspace, loadAs: worker });
    let oldestId = "";
    let newestId = "";
    const started = Date.now();
    for (let n = 1; n <= count; n++) {
      newestId = actions.newNote({ text: noteHtml(n) }).$jazz.id;
      if (n === 1) oldestId = newestId;
      if (n % 1000 === 0 || n === count) {
        await worker.$jazz.waitForAllCoValuesSync({ timeout: 600_000 });
        log(`  ${n} of ${count} notes written and synced (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      }
    }
    return { oldestId, newestId };
  } finally {
    await shutdownWorker();
  }
}

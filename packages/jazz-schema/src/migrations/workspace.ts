import { co, z } from "jazz-tools";
import { resultError, resultOk, tryCatchAsync, type Result } from "@sundew/utils";
import { Attachment } from "../attachment.ts";
import { Chat } from "../chat.ts";
import { logger } from "../logger.ts";
import { Collection, Entry, Quest } from "../notes.ts";
import { SundewWorkspace, type SundewWorkspaceMember } from "../workspace.ts";

/** Member 1 -> 3: a chat list, then an empty sync account id. */
export function migrateMember(member: SundewWorkspaceMember): undefined {
  if (member.version === 1) {
    member.$jazz.set("chats", co.list(Chat).create([], { owner: member.$jazz.owner }));
    member.$jazz.set("version", 2);
  }
  if (member.version === 2) {
    member.$jazz.set("jazzAccountId", "");
    member.$jazz.set("version", 3);
  }
}

/**
 * Workspace 1 -> 5. The last step copies the notes of the legacy feed into `notes` in the
 * background; the record reaches version 5 only once every note of the feed is listed, so a
 * copy that could not load some of them is tried again on the next load.
 */
export function migrateWorkspace(workspace: SundewWorkspace): undefined {
  const owner = workspace.$jazz.owner;
  if (workspace.version === 1) {
    workspace.$jazz.set("invitatedEmails", co.list(z.string()).create([], { owner }));
    workspace.$jazz.set("version", 2);
  }
  if (workspace.version === 2) {
    workspace.$jazz.set("collections", co.list(Collection).create([], { owner }));
    workspace.$jazz.set("quests", co.list(Quest).create([], { owner }));
    workspace.$jazz.set("version", 3);
  }
  if (workspace.version === 3) {
    workspace.$jazz.set("attachments", co.feed(Attachment).create([], { owner }));
    workspace.$jazz.set("version", 4);
  }
  if (workspace.version === 4) {
    logger().debug("Migrating Workspace to version 5");
    // A list left by an earlier, unfinished copy already holds the notes created since. A
    // new one is the workspace's one unique notes list, so that two devices migrating at
    // once make the same list instead of two, one of which would lose the other's notes.
    if (!workspace.$jazz.has("notes")) {
      workspace.$jazz.set("notes", co.list(Entry).create([], { owner, unique: `notes of ${workspace.$jazz.id}` }));
    }
    void copyFeedNotes(workspace).then(({ error }) => {
      if (error) logger().error("Failed to migrate notes", { error });
    });
  }
}

/** Waits between passes of the copy while notes of the feed cannot be loaded yet (about half a minute in all). */
export const COPY_RETRY_DELAYS_MS = [250, 500, 1000, 2000, 4000, 8000, 16000];
/** How long a pass waits for its insertion to reach the sync server before it looks for a concurrent copy's. */
const SYNC_WAIT_MS = 5000;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * Puts the notes of every account's feed stream at the front of `notes`, stamped with
 * their creator. While notes of the feed cannot be loaded yet, the notes that can are
 * listed and the copy tries again after a while (a bounded number of times); version 5 is
 * set only when no note is missing. Notes out of this account's reach are left to the feed.
 */
async function copyFeedNotes(workspace: SundewWorkspace): Promise<Result<null>> {
  logger().debug("Running migration promise");
  for (let attempt = 0; ; attempt++) {
    const pass = await copyLoadableNotes(workspace);
    if (pass.error) return pass;
    if (pass.result.missing === 0) {
      pass.result.workspace.$jazz.set("version", 5);
      logger().debug("Migration done");
      return resultOk(null);
    }
    const delay = COPY_RETRY_DELAYS_MS[attempt];
    if (delay === undefined) {
      logger().warn("Notes of the feed are still not available; the copy goes on at the next load", {
        missing: pass.result.missing,
      });
      return resultOk(null);
    }
    await sleep(delay);
  }
}

type CopyPass = { workspace: SundewWorkspace; missing: number };

/** One pass of the copy: lists every feed note that loads and is not listed yet, and counts those that do not load yet. */
async function copyLoadableNotes(workspace: SundewWorkspace): Promise<Result<CopyPass>> {
  const loaded = await SundewWorkspace.load(workspace.$jazz.id, {
    resolve: {
      members: { $each: true },
      notes: true,
      activityFeed: { $each: { $onError: "catch" } },
    },
    loadAs: workspace.$jazz.loadedAs,
  });
  if (!loaded.$isLoaded) {
    return resultError(`Workspace could not be loaded (${loaded.$jazz.loadingState})`);
  }
  logger().debug("Running data migration");

  const userIdByAccount = new Map<string, string>();
  for (const [userId, member] of Object.entries(loaded.members)) {
    if (member) userIdByAccount.set(member.jazzAccountId, userId);
  }

  const batch: Entry[] = [];
  let missing = 0;
  const feed = loaded.activityFeed;
  for (const accountId of Object.keys(feed.perAccount)) {
    const stream = feed.perAccount[accountId as keyof typeof feed.perAccount];
    if (!stream) continue;
    for (const item of stream.all) {
      const note = item.value;
      if (!note) continue;
      if (!note.$isLoaded) {
        // A note this account may not read stays reachable only through the feed; any other may load later.
        if (note.$jazz.loadingState !== "unauthorized") missing += 1;
        continue;
      }
      const withText = await tryCatchAsync(() => note.$jazz.ensureLoaded({ resolve: { text: true } }));
      if (withText.error) {
        missing += 1;
        continue;
      }
      note.$jazz.set("creatorClerkUserId", userIdByAccount.get(accountId) ?? "unknown");
      batch.push(note);
    }
  }

  const listed = new Set(loaded.notes.map((note) => note?.$jazz.id));
  const fresh = batch.filter((note) => !listed.has(note.$jazz.id));
  if (fresh.length > 0) {
    loaded.notes.$jazz.splice(0, 0, ...fresh);
    // Another copy (another device, the back end) may have listed the same notes at the same
    // time. Whichever insertion reaches the sync server later is answered after the earlier
    // one has been sent here, so once this one is there the other's is in view.
    await tryCatchAsync(() => loaded.notes.$jazz.waitForSync({ timeout: SYNC_WAIT_MS }));
  }
  removeRepeatedNotes(loaded.notes);
  return resultOk({ workspace: loaded, missing });
}

/**
 * Removes every listing of a note after its first one. Copies that see the same list
 * remove the same items, so two of them never remove both listings of a note.
 */
function removeRepeatedNotes(notes: { $jazz: { raw: { asArray(): unknown[]; delete(index: number): void } } }): void {
  const seen = new Set<string>();
  const repeated: number[] = [];
  notes.$jazz.raw.asArray().forEach((id, index) => {
    if (typeof id !== "string") return;
    if (seen.has(id)) repeated.push(index);
    else seen.add(id);
  });
  // Last first, so that the earlier indices still hold.
  for (const index of repeated.reverse()) notes.$jazz.raw.delete(index);
}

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
 * background; the record reaches version 5 only once that copy has succeeded, so a failed
 * copy is tried again on the next load.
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
    // A list left by an earlier, failed copy already holds the notes created since.
    if (!workspace.$jazz.has("notes")) {
      workspace.$jazz.set("notes", co.list(Entry).create([], { owner }));
    }
    void copyFeedNotes(workspace).then(({ error }) => {
      if (error) logger().error("Failed to migrate notes", { error });
    });
  }
}

/**
 * Puts the notes of every account's feed stream at the front of `notes`, stamped with
 * their creator, then sets version 5. Notes already listed are not listed twice.
 */
async function copyFeedNotes(workspace: SundewWorkspace): Promise<Result<null>> {
  logger().debug("Running migration promise");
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
  const feed = loaded.activityFeed;
  for (const accountId of Object.keys(feed.perAccount)) {
    const stream = feed.perAccount[accountId as keyof typeof feed.perAccount];
    if (!stream) continue;
    for (const item of stream.all) {
      const note = item.value;
      if (!note?.$isLoaded) continue;
      const withText = await tryCatchAsync(() => note.$jazz.ensureLoaded({ resolve: { text: true } }));
      if (withText.error) continue;
      note.$jazz.set("creatorClerkUserId", userIdByAccount.get(accountId) ?? "unknown");
      batch.push(note);
    }
  }

  const listed = new Set(loaded.notes.map((note) => note?.$jazz.id));
  const fresh = batch.filter((note) => !listed.has(note.$jazz.id));
  if (fresh.length > 0) {
    loaded.notes.$jazz.splice(0, 0, ...fresh);
  }
  loaded.$jazz.set("version", 5);
  logger().debug("Migration done");
  return resultOk(null);
}

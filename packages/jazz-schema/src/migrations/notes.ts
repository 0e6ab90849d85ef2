import { co } from "jazz-tools";
import { Attachment } from "../attachment.ts";
import { logger } from "../logger.ts";
import { Collection, Quest, type Entry, type Tag } from "../notes.ts";

/** Entry 1 -> 5: the organising lists, attachments, then the creator field. */
export function migrateEntry(entry: Entry): undefined {
  const owner = entry.$jazz.owner;
  if (entry.version === 1) {
    entry.$jazz.set("version", 2);
  }
  if (entry.version === 2) {
    entry.$jazz.set("collections", co.list(Collection).create([], { owner }));
    entry.$jazz.set("quests", co.list(Quest).create([], { owner }));
    entry.$jazz.set("version", 3);
  }
  if (entry.version === 3) {
    entry.$jazz.set("attachments", co.list(Attachment).create([], { owner }));
    entry.$jazz.set("version", 4);
  }
  if (entry.version === 4) {
    logger().debug("Migrating Entry to version 5");
    if (!entry.$jazz.has("creatorClerkUserId")) {
      entry.$jazz.set("creatorClerkUserId", "");
    }
    entry.$jazz.set("version", 5);
  }
}

/** Tag 1 -> 2: nothing but the version. */
export function migrateTag(tag: Tag): undefined {
  if (tag.version === 1) {
    tag.$jazz.set("version", 2);
  }
}

/** Quest 1 -> 2: an attachments list. */
export function migrateQuest(quest: Quest): undefined {
  if (quest.version === 1) {
    quest.$jazz.set("attachments", co.list(Attachment).create([], { owner: quest.$jazz.owner }));
    quest.$jazz.set("version", 2);
  }
}

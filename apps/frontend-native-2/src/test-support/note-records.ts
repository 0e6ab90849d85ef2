// A note record for the tests of the web UI's screens and state.
import { Attachment, Collection, Entry, Quest, RECORD_VERSIONS, Tag } from "@sundew/jazz-schema";
import { co, type Group } from "jazz-tools";

/** A note by `creator`, owned by `owner` (a group the reader may not read makes it fail to load). */
export function noteRecord(owner: Group, creator: string, { deleted = false, text = "<p>note</p>" } = {}) {
  return Entry.create(
    {
      version: RECORD_VERSIONS.Entry,
      deleted,
      text: co.richText().create(text, owner),
      tags: co.list(Tag).create([], owner),
      collections: co.list(Collection).create([], owner),
      quests: co.list(Quest).create([], owner),
      attachments: co.list(Attachment).create([], owner),
      creatorClerkUserId: creator,
    },
    owner,
  );
}

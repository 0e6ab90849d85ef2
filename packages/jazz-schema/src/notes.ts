import { co, z } from "jazz-tools";
import { Attachment } from "./attachment.ts";
import { migrateEntry, migrateQuest, migrateTag } from "./migrations/notes.ts";
import { TagCollectionIdSchema, TagQuestIdSchema, TagTagIdSchema } from "./tag-ids.ts";

// Notes and what organises them. Relations are stored on both ends (a note lists its tags
// and each tag lists its notes); attachments are linked from their note or todo item only.

/** A note. */
export const Entry = co.map({
  version: z.number(),
  deleted: z.boolean(),
  /** The document as HTML. */
  text: co.richText(),
  get tags(): co.List<typeof Tag> {
    return co.list(Tag);
  },
  get collections(): co.List<typeof Collection> {
    return co.list(Collection);
  },
  get quests(): co.List<typeof Quest> {
    return co.list(Quest);
  },
  attachments: co.list(Attachment),
  /** "" when never recorded; "unknown" when copied from an account without a member. */
  creatorClerkUserId: z.string(),
});

export const Tag = co.map({
  version: z.number(),
  /** "tag:" + identifier of the name at creation; renaming keeps it. */
  tagId: TagTagIdSchema,
  deleted: z.boolean(),
  name: z.string(),
  content: co.richText(),
  keywords: co.list(z.string()),
  color: z.string(),
  get entries(): co.List<typeof Entry> {
    return co.list(Entry);
  },
});

export const Collection = co.map({
  version: z.number(),
  tagId: TagCollectionIdSchema,
  deleted: z.boolean(),
  name: z.string(),
  content: co.richText(),
  keywords: co.list(z.string()),
  get entries(): co.List<typeof Entry> {
    return co.list(Entry);
  },
  /** Absent for a top-level collection. */
  get parentCollection(): co.Optional<typeof Collection> {
    return co.optional(Collection);
  },
  get childCollections(): co.List<typeof Collection> {
    return co.list(Collection);
  },
});

/** A todo item. */
export const Quest = co.map({
  version: z.number(),
  tagId: TagQuestIdSchema,
  deleted: z.boolean(),
  name: z.string(),
  content: co.richText(),
  keywords: co.list(z.string()),
  participantClerkUserIds: co.list(z.string()),
  completed: z.boolean(),
  get entries(): co.List<typeof Entry> {
    return co.list(Entry);
  },
  get parentQuests(): co.List<typeof Quest> {
    return co.list(Quest);
  },
  get childQuests(): co.List<typeof Quest> {
    return co.list(Quest);
  },
  attachments: co.list(Attachment),
});

Entry.withMigration(migrateEntry);
Tag.withMigration(migrateTag);
Quest.withMigration(migrateQuest);

export type Entry = co.loaded<typeof Entry>;
export type Tag = co.loaded<typeof Tag>;
export type Collection = co.loaded<typeof Collection>;
export type Quest = co.loaded<typeof Quest>;

import { co, z, type Group } from "jazz-tools";
import { Attachment } from "./attachment.ts";
import { Chat } from "./chat.ts";
import { migrateMember, migrateWorkspace } from "./migrations/workspace.ts";
import { Collection, Entry, Quest, Tag } from "./notes.ts";
import { RECORD_VERSIONS } from "./versions.ts";

/** A user of a workspace; created by the back end, keyed by its user id in `members`. */
export const SundewWorkspaceMember = co.map({
  version: z.number(),
  /** Member lists skip deleted members. */
  deleted: z.boolean(),
  name: z.string(),
  /** The member's user id in the authentication service (equal to its key). */
  clerkId: z.string(),
  /** The member's sync account id; "" for a member migrated from version 2. */
  jazzAccountId: z.string(),
  profile: co.richText(),
  /** Newest first. */
  chats: co.list(Chat),
});

/** A personal ("user_" owner) or team ("org_" owner) workspace; created by the back end. */
export const SundewWorkspace = co.map({
  version: z.number(),
  deleted: z.boolean(),
  name: z.string(),
  clerkId: z.string(),
  members: co.record(z.string(), SundewWorkspaceMember),
  /** Spelled exactly so. */
  invitatedEmails: co.list(z.string()),
  /** Legacy home of notes, one stream per account; still appended to by new notes. */
  activityFeed: co.feed(Entry),
  /** Newest first. */
  notes: co.list(Entry),
  /** Keyed by the tag identifier ("tag:" + identifier). */
  tags: co.record(z.string(), Tag),
  collections: co.list(Collection),
  quests: co.list(Quest),
  attachments: co.feed(Attachment),
});

SundewWorkspaceMember.withMigration(migrateMember);
SundewWorkspace.withMigration(migrateWorkspace);

export type SundewWorkspaceMember = co.loaded<typeof SundewWorkspaceMember>;
export type SundewWorkspace = co.loaded<typeof SundewWorkspace>;

/** A new member record owned by `owner`: an empty profile and no chats. */
export function createMemberRecord(owner: Group, member: { name: string; clerkId: string; jazzAccountId: string }) {
  return SundewWorkspaceMember.create(
    {
      version: RECORD_VERSIONS.SundewWorkspaceMember,
      deleted: false,
      name: member.name,
      clerkId: member.clerkId,
      jazzAccountId: member.jazzAccountId,
      profile: co.richText().create("<p></p>", owner),
      chats: co.list(Chat).create([], owner),
    },
    owner,
  );
}

/** A new workspace record owned by `owner`, as the back end creates one: `members` keyed by user id, every list empty. */
export function createWorkspaceRecord(
  owner: Group,
  workspace: { name: string; clerkId: string; members?: Record<string, SundewWorkspaceMember> },
) {
  return SundewWorkspace.create(
    {
      version: RECORD_VERSIONS.SundewWorkspace,
      deleted: false,
      name: workspace.name,
      clerkId: workspace.clerkId,
      members: co.record(z.string(), SundewWorkspaceMember).create(workspace.members ?? {}, owner),
      invitatedEmails: co.list(z.string()).create([], owner),
      activityFeed: co.feed(Entry).create([], owner),
      notes: co.list(Entry).create([], owner),
      tags: co.record(z.string(), Tag).create({}, owner),
      collections: co.list(Collection).create([], owner),
      quests: co.list(Quest).create([], owner),
      attachments: co.feed(Attachment).create([], owner),
    },
    owner,
  );
}

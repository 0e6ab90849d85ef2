import { co } from "jazz-tools";
import {
  Attachment,
  ChatConfig,
  createMemberRecord,
  createWorkspaceRecord,
  RECORD_VERSIONS,
  SdFile,
  SdImage,
  SundewWorkspace,
} from "../src/index.ts";
import { groupWith, otherAccount, signedInAccount, synced } from "./support.ts";

test("an attachment loads as the kind its record is", async () => {
  const me = await signedInAccount();
  const owner = groupWith(me);
  const file = SdFile.create(
    { version: 1, kind: "file", fileName: "a.pdf", fileContentType: "application/pdf", content: co.fileStream().create(owner) },
    owner,
  );
  const image = SdImage.create(
    {
      version: 1,
      kind: "image",
      fileName: "a.png",
      fileContentType: "image/png",
      content: co.image().create({ original: co.fileStream().create(owner), originalSize: [1, 1], progressive: false }, owner),
    },
    owner,
  );
  const loaded = await Promise.all([file, image].map((a) => Attachment.load(a.$jazz.id)));
  expect(loaded.map((a) => (a.$isLoaded ? [a.kind, a.fileName] : null))).toEqual([
    ["file", "a.pdf"],
    ["image", "a.png"],
  ]);
});

test("contextNoteIds is one value: of two concurrent edits the later one wins whole", async () => {
  const me = await signedInAccount();
  const other = await otherAccount();
  const owner = await groupWith(me, other);
  const config = ChatConfig.create(
    { version: 2, useMemory: true, useWebSearch: true, useNoteSearch: true, contextNoteIds: [] },
    owner,
  );
  await synced(me);
  const theirs = await ChatConfig.load(config.$jazz.id, { loadAs: other });
  assert(theirs.$isLoaded);

  config.$jazz.set("contextNoteIds", ["mine_1", "mine_2"]);
  await vi.waitFor(() => expect(Date.now()).toBeGreaterThan(config.$jazz.lastUpdatedAt));
  theirs.$jazz.set("contextNoteIds", ["theirs"]);
  await synced(me, other);

  await vi.waitFor(() => expect(config.contextNoteIds).toEqual(["theirs"]));
  expect(theirs.contextNoteIds).toEqual(["theirs"]);
});

test("a new workspace is of the current version, and a writer of its group reads its members and every list", async () => {
  const me = await signedInAccount();
  const other = await otherAccount();
  const owner = await groupWith(me, other);
  const member = createMemberRecord(owner, { name: "Other", clerkId: "user_other", jazzAccountId: other.$jazz.id });
  const created = createWorkspaceRecord(owner, { name: "Team", clerkId: "org_team", members: { user_other: member } });
  await synced(me);

  const theirs = await SundewWorkspace.load(created.$jazz.id, {
    resolve: {
      members: { $each: { profile: true, chats: true } },
      invitatedEmails: true,
      activityFeed: true,
      notes: true,
      tags: true,
      collections: true,
      quests: true,
      attachments: true,
    },
    loadAs: other,
  });
  assert(theirs.$isLoaded);
  expect([theirs.version, theirs.deleted, theirs.name, theirs.clerkId]).toEqual([RECORD_VERSIONS.SundewWorkspace, false, "Team", "org_team"]);
  const them = theirs.members.user_other;
  expect([them.version, them.deleted, them.name, them.clerkId, them.jazzAccountId]).toEqual([
    RECORD_VERSIONS.SundewWorkspaceMember,
    false,
    "Other",
    "user_other",
    other.$jazz.id,
  ]);
  expect([them.profile.toString(), them.chats.length]).toEqual(["<p></p>", 0]);
  expect([theirs.invitatedEmails, theirs.notes, theirs.collections, theirs.quests].map((list) => list.length)).toEqual([0, 0, 0, 0]);
  expect(Object.keys(theirs.tags)).toEqual([]);
  // Nothing is owned by another group: the records are shared through the workspace's group alone.
  for (const record of [theirs, them, them.profile, them.chats, theirs.notes, theirs.tags, theirs.attachments]) {
    expect(record.$jazz.owner.$jazz.id).toBe(owner.$jazz.id);
  }
});

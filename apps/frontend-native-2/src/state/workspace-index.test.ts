// @vitest-environment node
import { getLogger } from "@logtape/logtape";
import { createWorkspaceRecord, Entry, SundewAccount, SundewWorkspace } from "@sundew/jazz-schema";
import { Group, type Account } from "jazz-tools";
import { createJazzTestAccount, setupJazzTestSync } from "jazz-tools/testing";
import { beforeEach, describe, expect, it } from "vitest";
import { noteRecord } from "@/test-support/note-records";
import { workspaceActionsKey } from "@/state/workspace-actions";
import { openUserNote, workspaceIndexKey } from "@/state/workspace-index";

const ME = "user_me";
const log = getLogger(["sundew", "test"]);

let admin: Account;
let me: Account;

beforeEach(async () => {
  await setupJazzTestSync();
  admin = await createJazzTestAccount({ isCurrentActiveAccount: true, AccountSchema: SundewAccount });
  me = await createJazzTestAccount({ AccountSchema: SundewAccount });
});

/** A workspace as the back end makes it: administered by `admin`, with `me` as a writer. */
async function workspaceWithMe() {
  const owner = Group.create({ owner: admin });
  owner.addMember(me, "writer");
  await Group.load(owner.$jazz.id, { loadAs: admin });
  return createWorkspaceRecord(owner, { name: "Team", clerkId: "org_team" });
}

const note = noteRecord;

async function openAsMe(workspaceId: string) {
  return openUserNote({ workspaceId, clerkUserId: ME, me, log });
}

describe("openUserNote", () => {
  it("opens the user's newest note, skipping a note that cannot be loaded", async () => {
    const workspace = await workspaceWithMe();
    const group = workspace.$jazz.owner;
    const unreadable = note(Group.create({ owner: admin }), ME);
    const mine = note(group, ME);
    // Newest first: the unreadable note comes before the user's own.
    workspace.notes.$jazz.push(unreadable, note(group, "user_other"), mine, note(group, ME));
    await admin.$jazz.waitForAllCoValuesSync();
    expect(await openAsMe(workspace.$jazz.id)).toBe(mine.$jazz.id);
  });

  it.each([
    ["the last of one load", 19],
    ["the first of the next load", 20],
    ["far behind", 45],
  ])("finds the user's newest note as %s, behind notes of others", async (_name, others) => {
    const workspace = await workspaceWithMe();
    const group = workspace.$jazz.owner;
    const mine = note(group, ME);
    workspace.notes.$jazz.push(...Array.from({ length: others }, () => note(group, "user_other")), mine, note(group, ME));
    await admin.$jazz.waitForAllCoValuesSync();
    expect(await openAsMe(workspace.$jazz.id)).toBe(mine.$jazz.id);
  });

  it("skips the user's deleted notes", async () => {
    const workspace = await workspaceWithMe();
    const group = workspace.$jazz.owner;
    const live = note(group, ME);
    workspace.notes.$jazz.push(note(group, ME, { deleted: true }), live);
    await admin.$jazz.waitForAllCoValuesSync();
    expect(await openAsMe(workspace.$jazz.id)).toBe(live.$jazz.id);
  });

  it("creates an introduction note for a user who has none, and puts it first", async () => {
    const workspace = await workspaceWithMe();
    const group = workspace.$jazz.owner;
    workspace.notes.$jazz.push(note(Group.create({ owner: admin }), ME), note(group, "user_other"));
    await admin.$jazz.waitForAllCoValuesSync();
    const id = await openAsMe(workspace.$jazz.id);
    const created = await Entry.load(id!, { loadAs: me, resolve: { text: true } });
    expect(created.$isLoaded && created.creatorClerkUserId).toBe(ME);
    expect(created.$isLoaded && created.text.toString()).toContain("<h2>Few initial notes</h2>");
    const reloaded = await SundewWorkspace.load(workspace.$jazz.id, { loadAs: me, resolve: { notes: true } });
    expect(reloaded.$isLoaded && reloaded.notes.$jazz.refs[0]?.id).toBe(id);
  });

  it("gives null for a workspace the user may not read", async () => {
    const workspace = await workspaceWithMe();
    const hidden = SundewWorkspace.create({ ...workspace }, Group.create({ owner: admin }));
    await admin.$jazz.waitForAllCoValuesSync();
    expect(await openAsMe(hidden.$jazz.id)).toBeNull();
  });
});

describe("cache keys of per-user results", () => {
  it.each([
    ["the workspace index", workspaceIndexKey],
    ["the workspace actions", workspaceActionsKey],
  ])("%s differ between two users of the same workspace", (_case, key) => {
    const [a, b] = [key("co_zWs", "user_a"), key("co_zWs", "user_b")];
    expect(JSON.stringify(a)).not.toBe(JSON.stringify(b));
    expect(JSON.stringify(key("co_zWs", "user_a"))).toBe(JSON.stringify(a));
  });
});

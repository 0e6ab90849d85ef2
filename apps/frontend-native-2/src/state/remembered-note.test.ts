import { getLogger } from "@logtape/logtape";
import { createWorkspaceRecord, Entry, SundewAccount, SundewWorkspace } from "@sundew/jazz-schema";
import { Group, type Account } from "jazz-tools";
import { createJazzTestAccount, setupJazzTestSync } from "jazz-tools/testing";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { noteRecord } from "@/test-support/note-records";
import { checkRememberedNote, forgetNote, rememberedNote, rememberNote } from "@/state/remembered-note";
import { loadWorkspaceActions } from "@/state/workspace-actions";
import { openUserNote } from "@/state/workspace-index";

const ME = "user_me";
const log = getLogger(["sundew", "test"]);

let admin: Account;
let me: Account;

beforeEach(async () => {
  window.localStorage.clear();
  await setupJazzTestSync();
  admin = await createJazzTestAccount({ isCurrentActiveAccount: true, AccountSchema: SundewAccount });
  me = await createJazzTestAccount({ AccountSchema: SundewAccount });
});

const note = (owner: Group, creator: string) => noteRecord(owner, creator);

/** A workspace `me` may write, with the user's notes `older` and `newer` (newest first in the list). */
async function workspaceWithTwoNotes() {
  const owner = Group.create({ owner: admin });
  owner.addMember(me, "writer");
  await Group.load(owner.$jazz.id, { loadAs: admin });
  const workspace = createWorkspaceRecord(owner, { name: "Team", clerkId: "org_team" });
  const older = note(owner, ME);
  const newer = note(owner, ME);
  workspace.notes.$jazz.push(newer, note(owner, "user_other"), older);
  await admin.$jazz.waitForAllCoValuesSync();
  return { workspace, older: older.$jazz.id, newer: newer.$jazz.id };
}

describe("the kept newest note", () => {
  it("is kept per workspace and user, and forgotten only for its own id", () => {
    rememberNote("co_zA", ME, "co_zNote1");
    rememberNote("co_zB", ME, "co_zNote2");
    expect([rememberedNote("co_zA", ME), rememberedNote("co_zB", ME), rememberedNote("co_zA", "user_other")]).toEqual([
      "co_zNote1",
      "co_zNote2",
      null,
    ]);
    forgetNote("co_zA", ME, "co_zNote2");
    expect(rememberedNote("co_zA", ME)).toBe("co_zNote1");
    forgetNote("co_zA", ME, "co_zNote1");
    expect(rememberedNote("co_zA", ME)).toBeNull();
    expect(rememberedNote("co_zB", ME)).toBe("co_zNote2");
  });

  it.each([["not JSON", "co_zNote1"], ["an empty id", '""'], ["a number", "42"]])("reads %s as nothing kept", (_case, stored) => {
    rememberNote("co_zA", ME, "co_zNote1");
    const keys = Object.keys(window.localStorage);
    expect(keys).toHaveLength(1);
    window.localStorage.setItem(keys[0]!, stored);
    expect(rememberedNote("co_zA", ME)).toBeNull();
  });

  it("follows the page's own writing: a new note becomes the kept one, deleting it forgets it", async () => {
    const { workspace, older } = await workspaceWithTwoNotes();
    const workspaceId = workspace.$jazz.id;
    rememberNote(workspaceId, ME, older);
    const actions = await loadWorkspaceActions({ clerkUserId: ME, workspaceId, loadAs: me });
    const written = actions.newNote({ text: "<p>fresh</p>" }).$jazz.id;
    expect(rememberedNote(workspaceId, ME)).toBe(written);
    await actions.deleteNote({ noteId: older });
    expect(rememberedNote(workspaceId, ME)).toBe(written);
    await actions.deleteNote({ noteId: written });
    expect(rememberedNote(workspaceId, ME)).toBeNull();
  });
});

describe("checkRememberedNote, once the notes list has arrived", () => {
  type Change = "none" | "kept note deleted elsewhere" | "newer note written elsewhere" | "workspace taken away";
  it.each<[Change, boolean, "older" | "newer" | "nothing" | "leave"]>([
    ["none", true, "nothing"],
    ["kept note deleted elsewhere", true, "older"],
    ["newer note written elsewhere", true, "newer"],
    ["kept note deleted elsewhere", false, "nothing"],
    ["workspace taken away", true, "leave"],
  ])("after %s (page still on the kept note: %s) opens %s", async (change, stillShowing, expected) => {
    const { workspace, older, newer } = await workspaceWithTwoNotes();
    // The last session kept the newest note it knew; a newer one written elsewhere was not known to it.
    const remembered = change === "newer note written elsewhere" ? older : newer;
    let workspaceId = workspace.$jazz.id;
    if (change === "kept note deleted elsewhere") {
      // As deleteNote does on another computer: marked deleted and taken out of the list.
      const kept = await Entry.load(newer, { loadAs: admin });
      if (!kept.$isLoaded) throw new Error("the kept note does not load");
      kept.$jazz.set("deleted", true);
      workspace.notes.$jazz.remove((item) => item?.$jazz.id === newer);
    } else if (change === "workspace taken away") {
      workspaceId = SundewWorkspace.create({ ...workspace }, Group.create({ owner: admin })).$jazz.id;
    }
    await admin.$jazz.waitForAllCoValuesSync();
    const open = vi.fn();
    const moved = await checkRememberedNote({
      remembered,
      newest: () => openUserNote({ workspaceId, clerkUserId: ME, me, log }),
      stillShowing: () => stillShowing,
      open,
    });
    const opened = { older: [[older]], newer: [[newer]], nothing: [], leave: [[null]] }[expected];
    expect(open.mock.calls).toEqual(opened);
    expect(moved).toBe(opened.length > 0);
  });
});

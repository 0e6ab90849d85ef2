import { Entry, RECORD_VERSIONS, SundewAccount, SundewWorkspace, Tag } from "@sundew/jazz-schema";
import { RelationRemovalError } from "@sundew/shared-model";
import { Group } from "jazz-tools";
import { createJazzTestAccount } from "jazz-tools/react/testing";
import { describe, expect, it } from "vitest";
import { createNote, createTestWorkspace } from "@/test-support/workspace";
import { deleteNoteAndPickNext } from "./delete-note";

async function liveNoteIds(workspaceId: string, loadAs: SundewAccount) {
  const workspace = await SundewWorkspace.load(workspaceId, { loadAs, resolve: { notes: true } });
  if (!workspace.$isLoaded) throw new Error("workspace did not load");
  return workspace.notes.map((note) => note?.$jazz.id);
}

describe("deleteNoteAndPickNext", () => {
  it("deleting the newest note opens the next newest, whoever wrote it", async () => {
    const { me, workspace, actions } = await createTestWorkspace();
    const older = createNote(actions, "<h1>Older</h1>");
    const newest = createNote(actions, "<h1>Newest</h1>");
    const { next, relationFailure } = await deleteNoteAndPickNext({ noteId: newest, workspaceId: workspace.$jazz.id, actions, loadAs: me });
    expect(next).toBe(older);
    expect(relationFailure).toBeNull();
    expect(await liveNoteIds(workspace.$jazz.id, me)).toEqual([older]);
    const deleted = await Entry.load(newest, { loadAs: me });
    expect(deleted.$isLoaded && deleted.deleted).toBe(true);
  });

  it("deleting the last note creates a new empty note and opens it", async () => {
    const { me, workspace, actions } = await createTestWorkspace();
    const only = createNote(actions, "<h1>Only</h1>");
    const { next } = await deleteNoteAndPickNext({ noteId: only, workspaceId: workspace.$jazz.id, actions, loadAs: me });
    expect(next).not.toBe(only);
    expect(await liveNoteIds(workspace.$jazz.id, me)).toEqual([next]);
  });

  it("a failing deletion rejects, so the caller can show it, and opens nothing", async () => {
    const { me, workspace, actions } = await createTestWorkspace();
    const kept = createNote(actions, "<h1>Kept</h1>");
    await expect(
      deleteNoteAndPickNext({ noteId: "co_zNoSuchNote", workspaceId: workspace.$jazz.id, actions, loadAs: me }),
    ).rejects.toThrow();
    expect(await liveNoteIds(workspace.$jazz.id, me)).toEqual([kept]);
  });

  it("a note whose relation cannot be removed is deleted all the same, and the next note opens", async () => {
    const { me, workspace, actions } = await createTestWorkspace();
    const older = createNote(actions, "<h1>Older</h1>");
    const tagged = createNote(actions, "<h1>Tagged</h1>");
    await actions.addTagToEntry({ tagId: actions.createNewTag({ name: "mine" }), entryId: tagged });
    await listTagThisAccountCannotLoad(tagged, me);

    const { next, relationFailure } = await deleteNoteAndPickNext({ noteId: tagged, workspaceId: workspace.$jazz.id, actions, loadAs: me });
    expect(next).toBe(older);
    expect(relationFailure).toBeInstanceOf(RelationRemovalError);
    expect(relationFailure?.message).toBe("The note was deleted, but 1 of 2 relations could not be removed: Could not find tag");
    expect(await liveNoteIds(workspace.$jazz.id, me)).toEqual([older]);
    const deleted = await Entry.load(tagged, { loadAs: me });
    expect(deleted.$isLoaded && deleted.deleted).toBe(true);
  });
});

/** Lists on the note a tag owned by another account, which this account cannot load (nor unlink). */
async function listTagThisAccountCannotLoad(noteId: string, me: SundewAccount) {
  const other = await createJazzTestAccount({ AccountSchema: SundewAccount });
  const foreign = Tag.create(
    { version: RECORD_VERSIONS.Tag, tagId: "tag:foreign", deleted: false, name: "foreign", content: "", keywords: [], color: "#000", entries: [] },
    Group.create({ owner: other }),
  );
  const note = await Entry.load(noteId, { loadAs: me, resolve: { tags: true } });
  if (!note.$isLoaded) throw new Error("note did not load");
  note.tags.$jazz.push(foreign);
}

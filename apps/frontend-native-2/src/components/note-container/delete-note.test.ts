import { Entry, SundewWorkspace, type SundewAccount } from "@sundew/jazz-schema";
import { describe, expect, it } from "vitest";
import { createNote, createTestWorkspace } from "@/components/object-picker/test-support";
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
    const next = await deleteNoteAndPickNext({ noteId: newest, workspaceId: workspace.$jazz.id, actions, loadAs: me });
    expect(next).toBe(older);
    expect(await liveNoteIds(workspace.$jazz.id, me)).toEqual([older]);
    const deleted = await Entry.load(newest, { loadAs: me });
    expect(deleted.$isLoaded && deleted.deleted).toBe(true);
  });

  it("deleting the last note creates a new empty note and opens it", async () => {
    const { me, workspace, actions } = await createTestWorkspace();
    const only = createNote(actions, "<h1>Only</h1>");
    const next = await deleteNoteAndPickNext({ noteId: only, workspaceId: workspace.$jazz.id, actions, loadAs: me });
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
});

import { SundewWorkspace } from "@sundew/jazz-schema";
import type { WorkspaceActions } from "@sundew/shared-model";
import type { Account } from "jazz-tools";

export interface DeleteNoteArgs {
  noteId: string;
  workspaceId: string;
  actions: Pick<WorkspaceActions, "deleteNote" | "newNote">;
  loadAs: Account;
}

/**
 * Deletes a note and returns the note to open next: the workspace's newest note of any
 * member, or a new empty one when none is left. Rejects when the deletion fails.
 */
export async function deleteNoteAndPickNext({ noteId, workspaceId, actions, loadAs }: DeleteNoteArgs): Promise<string> {
  await actions.deleteNote({ noteId });
  const workspace = await SundewWorkspace.load(workspaceId, { loadAs, resolve: { notes: true } });
  if (!workspace.$isLoaded) throw new Error("InvalidState: no ws");
  const first = workspace.notes[0];
  if (first) return first.$jazz.id;
  return actions.newNote().$jazz.id;
}

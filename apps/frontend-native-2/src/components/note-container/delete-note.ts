import { SundewWorkspace } from "@sundew/jazz-schema";
import { RelationRemovalError, type WorkspaceActions } from "@sundew/shared-model";
import type { Account } from "jazz-tools";

export interface DeleteNoteArgs {
  noteId: string;
  workspaceId: string;
  actions: Pick<WorkspaceActions, "deleteNote" | "newNote">;
  loadAs: Account;
}

export interface NoteDeleted {
  /** The note to open next. */
  next: string;
  /** The relations the deletion could not remove, when there were any; the note is deleted all the same. */
  relationFailure: RelationRemovalError | null;
}

/**
 * Deletes a note and returns the note to open next: the workspace's newest note of any
 * member, or a new empty one when none is left. Rejects when the deletion fails; a deletion
 * that left relations behind has deleted the note, so it goes on and names them.
 */
export async function deleteNoteAndPickNext({ noteId, workspaceId, actions, loadAs }: DeleteNoteArgs): Promise<NoteDeleted> {
  let relationFailure: RelationRemovalError | null = null;
  try {
    await actions.deleteNote({ noteId });
  } catch (error) {
    if (!(error instanceof RelationRemovalError)) throw error;
    relationFailure = error;
  }
  return { next: await nextNote(workspaceId, actions, loadAs), relationFailure };
}

async function nextNote(workspaceId: string, actions: DeleteNoteArgs["actions"], loadAs: Account): Promise<string> {
  const workspace = await SundewWorkspace.load(workspaceId, { loadAs, resolve: { notes: true } });
  if (!workspace.$isLoaded) throw new Error("InvalidState: no ws");
  const first = workspace.notes[0];
  if (first) return first.$jazz.id;
  return actions.newNote().$jazz.id;
}

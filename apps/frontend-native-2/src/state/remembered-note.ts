import { clearLoccalStorageValue, loadLocalStorageValue, writeLocalStorageValue } from "@sundew/utils";
import { z } from "zod";

// The user's newest note of a workspace, kept from the last session, so that a start opens it before the
// workspace's notes list has loaded; the list, once it arrives, confirms it or names the right note.

const NoteIdSchema = z.string().min(1);

const storedKey = (workspaceId: string, clerkUserId: string) => `newestNote:${workspaceId}:${clerkUserId}`;

/** The kept id of the user's newest note in the workspace, or null. */
export function rememberedNote(workspaceId: string, clerkUserId: string): string | null {
  try {
    return loadLocalStorageValue(storedKey(workspaceId, clerkUserId), NoteIdSchema);
  } catch {
    return null;
  }
}

/** Keeps `entryId` as the user's newest note of the workspace; null forgets it. */
export function rememberNote(workspaceId: string, clerkUserId: string, entryId: string | null): void {
  try {
    if (entryId) writeLocalStorageValue(storedKey(workspaceId, clerkUserId), entryId, NoteIdSchema);
    else clearLoccalStorageValue(storedKey(workspaceId, clerkUserId));
  } catch {
    // A full or unavailable local store only costs the next start its head start.
  }
}

/** Forgets the kept note when it is `entryId` (a deleted note is no longer the newest). */
export function forgetNote(workspaceId: string, clerkUserId: string, entryId: string): void {
  if (rememberedNote(workspaceId, clerkUserId) === entryId) rememberNote(workspaceId, clerkUserId, null);
}

export interface CheckRememberedNoteArgs {
  /** The note the page opened at once. */
  remembered: string;
  /** The user's newest note as the notes list names it (null: the workspace does not load). */
  newest: () => Promise<string | null>;
  /** Whether the page still shows the remembered note (or is still on its way there). */
  stillShowing: () => boolean;
  /** Opens the right note, or leaves a workspace that does not load (null). */
  open: (entryId: string | null) => void;
}

/**
 * Once the notes list has arrived: when the remembered note is not the user's newest (deleted meanwhile, or a
 * newer one written elsewhere), the page moves on to the right one, unless the user has moved on first.
 * Resolves to whether it moved.
 */
export async function checkRememberedNote({ remembered, newest, stillShowing, open }: CheckRememberedNoteArgs): Promise<boolean> {
  const found = await newest();
  if (found === remembered || !stillShowing()) return false;
  open(found);
  return true;
}

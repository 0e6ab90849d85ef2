import type { Logger } from "@logtape/logtape";
import { Entry, SundewWorkspace } from "@sundew/jazz-schema";
import { workspaceActions, type WorkspaceWithLists } from "@sundew/shared-model";
import type { Account } from "jazz-tools";
import { introNote } from "@/state/intro-note";

export interface OpenUserNoteArgs {
  workspaceId: string;
  clerkUserId: string;
  me: Account;
  log: Logger;
}

/** The cache key of the workspace index's result; per user, since the result is the user's own note. */
export function workspaceIndexKey(workspaceId: string, clerkUserId: string) {
  return ["workspace-index-load", workspaceId, clerkUserId] as const;
}

/** Notes the workspace index loads at once while it looks for the user's newest. */
const NOTES_PER_LOAD = 20;

/** Stale time of the workspace index's result. */
export const WORKSPACE_INDEX_STALE_TIME = 30 * 1000;

/**
 * The note to open in a workspace: the newest live note that the user created, or a new
 * introduction note when there is none; null when the workspace does not load. A note
 * that cannot be loaded is skipped (and logged) instead of failing the whole workspace.
 */
export async function openUserNote({ workspaceId, clerkUserId, me, log }: OpenUserNoteArgs): Promise<string | null> {
  const workspace = await SundewWorkspace.load(workspaceId, {
    loadAs: me,
    resolve: { activityFeed: true, collections: true, notes: true, tags: true, quests: true, attachments: true },
  });
  if (!workspace.$isLoaded) return null;

  // Newest first, a few notes at a time: the user's newest note is usually among the first, so a
  // large workspace opens without loading every note first.
  const ids = Array.from(workspace.notes.$jazz.refs, (ref) => ref.id);
  for (let start = 0; start < ids.length; start += NOTES_PER_LOAD) {
    const notes = await Promise.all(ids.slice(start, start + NOTES_PER_LOAD).map((id) => Entry.load(id, { loadAs: me })));
    for (const note of notes) {
      if (!note.$isLoaded) {
        log.warn("Skipped a note that could not be loaded", { noteId: note.$jazz.id, loadingState: note.$jazz.loadingState });
        continue;
      }
      if (!note.deleted && note.creatorClerkUserId === clerkUserId) return note.$jazz.id;
    }
  }

  const actions = workspaceActions({ loadAs: me, clerkUserId, workspace: workspace as unknown as WorkspaceWithLists });
  return actions.newNote({ text: introNote }).$jazz.id;
}

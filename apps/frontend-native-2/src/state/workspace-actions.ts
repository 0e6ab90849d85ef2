import { useQuery } from "@tanstack/react-query";
import { SundewAccount, SundewWorkspace } from "@sundew/jazz-schema";
import { workspaceActions, type WorkspaceActions } from "@sundew/shared-model";
import type { Account } from "jazz-tools";
import { useAccount } from "jazz-tools/react";
import { logger } from "@/logger";
import { forgetNote, rememberNote } from "@/state/remembered-note";
import { useCurrentUser } from "@/state/use-current-user";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";

export interface LoadWorkspaceActionsArgs {
  clerkUserId: string;
  workspaceId: string;
  loadAs: Account;
}

/** The actions of one workspace for one user; fails with "Could not load workspace". */
export async function loadWorkspaceActions({ clerkUserId, workspaceId, loadAs }: LoadWorkspaceActionsArgs) {
  const workspace = await SundewWorkspace.load(workspaceId, {
    loadAs,
    resolve: { activityFeed: true, collections: true, notes: true, tags: true, quests: true, attachments: true },
  });
  if (!workspace.$isLoaded) throw new Error("Could not load workspace");
  const actions = workspaceActions({ loadAs, clerkUserId, workspace });
  // A note the user writes is the user's newest; a deleted one no longer is: the next start opens the right one.
  return {
    ...actions,
    newNote: (args?: { text?: string }) => {
      const note = actions.newNote(args);
      rememberNote(workspaceId, clerkUserId, note.$jazz.id);
      return note;
    },
    deleteNote: async (args: { noteId: string }) => {
      forgetNote(workspaceId, clerkUserId, args.noteId);
      await actions.deleteNote(args);
    },
  } satisfies WorkspaceActions;
}

/**
 * The cache key of a workspace's actions. The actions act as one user's account, so the
 * key names the user: after a sign-out another user never gets the previous user's actions.
 */
export function workspaceActionsKey(workspaceId: string, clerkUserId: string) {
  return ["workspace-actions", workspaceId, clerkUserId] as const;
}

/** The current workspace's actions, or undefined until the workspace and the account have loaded. */
export function useWorkspaceActions() {
  const user = useCurrentUser();
  const workspaceId = useCurrentWorkspaceId();
  const me = useAccount(SundewAccount);
  const query = useQuery({
    queryKey: workspaceActionsKey(workspaceId, user.id),
    staleTime: "static",
    enabled: me.$isLoaded,
    queryFn: () => {
      if (!me.$isLoaded) throw new Error("User Account not found");
      return loadWorkspaceActions({ clerkUserId: user.id, workspaceId, loadAs: me });
    },
  });
  if (query.error) {
    logger().error("Failed to load workspace actions", { error: query.error });
    throw query.error;
  }
  return query.data;
}

import { useQuery, useQueryClient } from "@tanstack/react-query";
import { SundewAccount, SundewWorkspace } from "@sundew/jazz-schema";
import { workspaceActions, type WorkspaceActions } from "@sundew/shared-model";
import type { Account } from "jazz-tools";
import { useAccount } from "jazz-tools/react";
import { useOpenEntryId } from "@/components/object-picker/workspace-search";
import { logger } from "@/logger";
import { useListMayLoad } from "@/state/open-note-first";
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

function useWorkspaceActionsQuery() {
  const user = useCurrentUser();
  const workspaceId = useCurrentWorkspaceId();
  const me = useAccount(SundewAccount);
  return {
    loaded: me.$isLoaded,
    options: {
      queryKey: workspaceActionsKey(workspaceId, user.id),
      staleTime: "static" as const,
      queryFn: () => {
        if (!me.$isLoaded) throw new Error("User Account not found");
        return loadWorkspaceActions({ clerkUserId: user.id, workspaceId, loadAs: me });
      },
    },
  };
}

/**
 * The current workspace's actions, or undefined until the workspace and the account have loaded. While a note is
 * open they load once its editor exists: they hold every record list of the workspace, which grows with it.
 */
export function useWorkspaceActions() {
  const { loaded, options } = useWorkspaceActionsQuery();
  const mayLoad = useListMayLoad(useOpenEntryId() !== undefined);
  const query = useQuery({ ...options, enabled: loaded && mayLoad });
  if (query.error) {
    logger().error("Failed to load workspace actions", { error: query.error });
    throw query.error;
  }
  return query.data;
}

/**
 * The current workspace's actions when they are wanted before they would load by themselves (a file dropped
 * into a note whose editor has just been created): loads them now, or takes the load that runs.
 */
export function useLoadWorkspaceActions(): () => Promise<WorkspaceActions> {
  const queryClient = useQueryClient();
  const { options } = useWorkspaceActionsQuery();
  return () => queryClient.ensureQueryData(options);
}

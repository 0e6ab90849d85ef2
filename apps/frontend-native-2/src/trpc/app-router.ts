// The back end's router type as this client calls it: the four mutations and their plain-JSON wire.
// Types only; nothing of the back end is in the page.
import type {
  TRPCBuiltRouter,
  TRPCDecorateCreateRouterOptions,
  TRPCDefaultErrorShape,
  TRPCMutationProcedure,
} from "@trpc/server";

type Mutation<Input, Output> = TRPCMutationProcedure<{ input: Input; output: Output; meta: object }>;

export interface CreateWorkspaceInput {
  name: string;
  /** The auth id (user or organization) of the workspace's owner. */
  clerkId: string;
}

export interface AcceptInviteInput {
  workspaceId: string;
}

export interface InviteToWorkspaceInput {
  emailAddress: string;
  workspaceClerkId: string;
  workspaceId: string;
}

export interface RemoveUsersFromWorkspaceInput {
  workspaceClerkId: string;
  workspaceId: string;
  usersToRemove: string[];
}

export type AppRouter = TRPCBuiltRouter<
  { ctx: object; meta: object; errorShape: TRPCDefaultErrorShape; transformer: false },
  TRPCDecorateCreateRouterOptions<{
    /** Creates a workspace; the new workspace's id. */
    createWorkspace: Mutation<CreateWorkspaceInput, string>;
    /** Joins a workspace the user was invited to; the joined workspace's id. */
    acceptInvite: Mutation<AcceptInviteInput, string>;
    inviteToWorkspace: Mutation<InviteToWorkspaceInput, void>;
    removeUsersFromWorkspace: Mutation<RemoveUsersFromWorkspaceInput, void>;
  }>
>;

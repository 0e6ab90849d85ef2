import { initTRPC, TRPCError } from "@trpc/server";
import { clerkIdType, displayNameForUser, parseUserPublicMetadata } from "@sundew/shared-model";
import { z } from "zod";
import type { Caller } from "./caller.ts";
import type { Directory } from "./directory.ts";
import { KeyedLock } from "./keyed-lock.ts";
import type { PendingInvitations } from "./pending-invitations.ts";
import { UNKNOWN_CLERK_USER_ID, type MemberSpec, type WorkspaceRecords } from "./workspaces.ts";

export interface BackendContext {
  caller: Caller | null;
  directory: Directory;
  records: WorkspaceRecords;
  locks: KeyedLock;
  /** Invitations to addresses that had no account when they were invited. */
  pending: PendingInvitations;
  /** How long the caller's own sync account may take to be recorded and to reach the sync server. */
  accountWaitMs: number;
}

/** Pause between two looks for a sync account that has not arrived yet. */
const ACCOUNT_RETRY_MS = 250;

const t = initTRPC.context<BackendContext>().create();

/**
 * Gives a user the invitations that waited for its addresses before it had an account, once: they move into
 * its `jazzWorkspaceInvitations` (skipping workspaces it already has or is invited to) and leave the waiting list.
 */
export async function settlePendingInvitations(ctx: Pick<BackendContext, "directory" | "locks" | "pending">, userIdToSettle: string): Promise<void> {
  if (!ctx.pending.worthLooking(userIdToSettle)) return;
  const addresses = (await ctx.directory.user(userIdToSettle)).emailAddresses.map((e) => e.emailAddress);
  if (ctx.pending.for(addresses).length === 0) return ctx.pending.nothingFor(userIdToSettle);
  await ctx.locks.run(userIdToSettle, async () => {
    const waiting = ctx.pending.for(addresses);
    const current = parseUserPublicMetadata((await ctx.directory.user(userIdToSettle)).publicMetadata);
    const known = new Set([...current.jazzWorkspaceIds, ...current.jazzWorkspaceInvitations.map((i) => i.jazzWorkspaceId)]);
    const fresh = waiting.filter((i) => !known.has(i.jazzWorkspaceId) && known.add(i.jazzWorkspaceId));
    if (fresh.length > 0) {
      await ctx.directory.updateUserPublicMetadata(userIdToSettle, { jazzWorkspaceInvitations: [...current.jazzWorkspaceInvitations, ...fresh] });
    }
    ctx.pending.settle(addresses);
  });
}

/**
 * Every procedure needs a verified caller; the caller is never taken from the input. A caller whose address was
 * invited before it had an account gets those invitations first (when the sign-up itself could not give them).
 */
const authed = t.procedure.use(async ({ ctx, next }) => {
  if (!ctx.caller) throw new TRPCError({ code: "UNAUTHORIZED", message: "Not signed in" });
  const caller = ctx.caller;
  await settlePendingInvitations(ctx, caller.userId).catch((err) => console.error("backend: pending invitations not settled", err));
  return next({ ctx: { ...ctx, caller } });
});

const clerkId = z.string().regex(/^(user|org)_[A-Za-z0-9]+$/, "Invalid clerk Id");
const workspaceId = z.string().regex(/^co_[A-Za-z0-9]+$/, "Invalid workspace id");
const userId = z.string().regex(/^user_[A-Za-z0-9]+$/, "Invalid user id");
/** A member to remove: its user id ("unknown_clerk_user_id" for a group member without a member record) and sync account. */
const userToRemove = z.object({
  clerkUserId: z.union([userId, z.literal(UNKNOWN_CLERK_USER_ID)]),
  jazzAccountId: z.string().regex(/^co_[A-Za-z0-9]+$/, "Invalid account id"),
});

type Ctx = Omit<BackendContext, "caller"> & { caller: Caller };

type Member = MemberSpec & { account: NonNullable<Awaited<ReturnType<WorkspaceRecords["account"]>>> };

/** A user as a workspace member: needs the sync account the client stored in its metadata. */
async function memberOf(ctx: Ctx, userIdToLoad: string): Promise<Member> {
  const user = await ctx.directory.user(userIdToLoad);
  const jazzAccountId = user.unsafeMetadata?.jazzAccountID;
  if (typeof jazzAccountId !== "string" || !jazzAccountId.startsWith("co_")) {
    throw new TRPCError({ code: "PRECONDITION_FAILED", message: "The user has no sync account yet" });
  }
  const account = await ctx.records.account(jazzAccountId);
  if (!account) throw new TRPCError({ code: "PRECONDITION_FAILED", message: "The user's sync account is not available" });
  const name = displayNameForUser({
    id: user.id,
    username: user.username,
    fullName: user.fullName,
    primaryEmailAddress: user.primaryEmailAddress ? { emailAddress: user.primaryEmailAddress.emailAddress } : null,
  });
  return { clerkId: user.id, name, jazzAccountId, account, emails: user.emailAddresses.map((e) => e.emailAddress) };
}

/**
 * The caller as a workspace member. A new user's page records its sync account in the metadata and uploads it
 * only after creating it, and may ask for its first workspace in between, so a missing account is looked for
 * again until `accountWaitMs` has passed.
 */
async function callerAsMember(ctx: Ctx): Promise<Member> {
  const deadline = Date.now() + ctx.accountWaitMs;
  for (;;) {
    try {
      return await memberOf(ctx, ctx.caller.userId);
    } catch (error) {
      const missing = error instanceof TRPCError && error.code === "PRECONDITION_FAILED";
      if (!missing || Date.now() + ACCOUNT_RETRY_MS > deadline) throw error;
      await new Promise((resolve) => setTimeout(resolve, ACCOUNT_RETRY_MS));
    }
  }
}

/**
 * The workspace the caller may manage: its stored record must name `ownerId` as its owner (the id the caller
 * gives only has to agree with it), and the caller must manage that owner: be the user itself, or an
 * administrator of the organization.
 */
async function managedWorkspace(ctx: Ctx, ownerId: string, wsId: string) {
  const manages =
    clerkIdType(ownerId) === "user" ? ownerId === ctx.caller.userId : (await ctx.directory.roleIn(ctx.caller.userId, ownerId)) === "org:admin";
  if (!manages) throw new TRPCError({ code: "FORBIDDEN", message: "Only the workspace's manager may do this" });
  const workspace = await ctx.records.load(wsId);
  if (!workspace || workspace.clerkId !== ownerId) throw new TRPCError({ code: "NOT_FOUND", message: "Workspace not found" });
  return workspace;
}

async function addWorkspaceId(ctx: Ctx, holder: string, wsId: string): Promise<void> {
  await ctx.locks.run(holder, async () => {
    const ids = await ctx.directory.workspaceIdsOf(holder);
    if (!ids.includes(wsId)) await ctx.directory.setWorkspaceIds(holder, [...ids, wsId]);
  });
}

export const appRouter = t.router({
  createWorkspace: authed
    .input(z.object({ name: z.string().trim().min(1).max(200), clerkId }))
    .mutation(async ({ ctx, input }) => {
      if (clerkIdType(input.clerkId) === "user") {
        if (input.clerkId !== ctx.caller.userId) throw new TRPCError({ code: "FORBIDDEN", message: "You can only create your own workspaces" });
      } else if ((await ctx.directory.roleIn(ctx.caller.userId, input.clerkId)) === null) {
        throw new TRPCError({ code: "FORBIDDEN", message: "You are not a member of this organization" });
      }
      const members = [await callerAsMember(ctx)];
      if (clerkIdType(input.clerkId) === "org") {
        for (const id of await ctx.directory.organizationMemberIds(input.clerkId)) {
          if (id === ctx.caller.userId) continue;
          const other = await memberOf(ctx, id).catch(() => null);
          if (other) members.push(other);
        }
      }
      const id = await ctx.records.create(input.name, input.clerkId, members);
      await addWorkspaceId(ctx, input.clerkId, id);
      return id;
    }),

  inviteToWorkspace: authed
    .input(z.object({ emailAddress: z.email().max(320), workspaceClerkId: clerkId, workspaceId }))
    .mutation(async ({ ctx, input }) => {
      const workspace = await managedWorkspace(ctx, input.workspaceClerkId, input.workspaceId);
      const email = input.emailAddress.trim().toLowerCase();
      await ctx.records.addInvitedEmail(input.workspaceId, email);
      const inviter = await ctx.directory.user(ctx.caller.userId);
      const invitation = { name: workspace.name, jazzWorkspaceId: input.workspaceId, invitedBy: inviter.primaryEmailAddress?.emailAddress ?? inviter.id };
      const invitee = await ctx.directory.userByEmail(email);
      if (!invitee) {
        // Kept by address until an account with it signs up.
        ctx.pending.add(email, invitation);
        return null;
      }
      await ctx.locks.run(invitee.id, async () => {
        const invitations = await ctx.directory.invitationsOf(invitee.id);
        if (invitations.some((i) => i.jazzWorkspaceId === input.workspaceId)) return;
        await ctx.directory.updateUserPublicMetadata(invitee.id, { jazzWorkspaceInvitations: [...invitations, invitation] });
      });
      return null;
    }),

  removeUsersFromWorkspace: authed
    .input(z.object({ workspaceClerkId: clerkId, workspaceId, usersToRemove: z.array(userToRemove).min(1).max(100) }))
    .mutation(async ({ ctx, input }) => {
      await managedWorkspace(ctx, input.workspaceClerkId, input.workspaceId);
      // Only people the workspace's record listed lose its id from their metadata.
      for (const id of await ctx.records.removeMembers(input.workspaceId, input.usersToRemove)) {
        await ctx.locks.run(id, async () => {
          const ids = await ctx.directory.workspaceIdsOf(id).catch(() => null);
          if (ids?.includes(input.workspaceId)) await ctx.directory.setWorkspaceIds(id, ids.filter((w) => w !== input.workspaceId));
        });
      }
      return null;
    }),

  acceptInvite: authed.input(z.object({ workspaceId })).mutation(async ({ ctx, input }) => {
    const invitations = await ctx.directory.invitationsOf(ctx.caller.userId);
    if (!invitations.some((i) => i.jazzWorkspaceId === input.workspaceId)) {
      throw new TRPCError({ code: "NOT_FOUND", message: "Invitation not found" });
    }
    const me = await callerAsMember(ctx);
    await ctx.records.addMember(input.workspaceId, me);
    await ctx.locks.run(ctx.caller.userId, async () => {
      const user = await ctx.directory.user(ctx.caller.userId);
      const current = parseUserPublicMetadata(user.publicMetadata);
      await ctx.directory.updateUserPublicMetadata(ctx.caller.userId, {
        jazzWorkspaceIds: current.jazzWorkspaceIds.includes(input.workspaceId) ? current.jazzWorkspaceIds : [...current.jazzWorkspaceIds, input.workspaceId],
        jazzWorkspaceInvitations: current.jazzWorkspaceInvitations.filter((i) => i.jazzWorkspaceId !== input.workspaceId),
      });
    });
    return input.workspaceId;
  }),
});

/** The router type the web UI's typed client is built against. */
export type AppRouter = typeof appRouter;

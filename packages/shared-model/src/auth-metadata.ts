import { nameFromEmail } from "@sundew/utils";
import { z } from "zod";

export const JazzWorkspaceInvitationSchema = z.looseObject({
  name: z.string(),
  jazzWorkspaceId: z.string(),
  invitedBy: z.string(),
});
export type JazzWorkspaceInvitation = z.infer<typeof JazzWorkspaceInvitationSchema>;

const WorkspaceIdsSchema = z.array(z.string());
const InvitationsSchema = z.array(JazzWorkspaceInvitationSchema);

export interface UserPublicMetadata {
  jazzWorkspaceIds: string[];
  jazzWorkspaceInvitations: JazzWorkspaceInvitation[];
}

export interface OrgPublicMetadata {
  jazzWorkspaceIds: string[];
}

/** A list of the right shape unchanged; anything else (one bad element included) an empty list. */
function listOrEmpty<T>(schema: z.ZodType<T[]>, value: unknown): T[] {
  return schema.safeParse(value).success ? (value as T[]) : [];
}

/** Which workspaces and invitations a user's public metadata lists; never fails. */
export function parseUserPublicMetadata(metadata: Record<string, unknown>): UserPublicMetadata {
  return {
    jazzWorkspaceIds: listOrEmpty(WorkspaceIdsSchema, metadata?.jazzWorkspaceIds),
    jazzWorkspaceInvitations: listOrEmpty(InvitationsSchema, metadata?.jazzWorkspaceInvitations),
  };
}

/** Which workspaces an organization's public metadata lists; never fails. */
export function parseOrgPublicMetadata(metadata: Record<string, unknown> | null | undefined): OrgPublicMetadata {
  return { jazzWorkspaceIds: listOrEmpty(WorkspaceIdsSchema, metadata?.jazzWorkspaceIds) };
}

/** "user" for a user id, "org" for an organization id of the authentication service. */
export function clerkIdType(clerkId: string): "user" | "org" {
  if (clerkId.startsWith("user_")) return "user";
  if (clerkId.startsWith("org_")) return "org";
  throw new Error("Invalid clerk Id");
}

/** The parts of an authentication-service user that name it. */
export interface NamedUser {
  id: string;
  username?: string | null;
  fullName?: string | null;
  primaryEmailAddress?: { emailAddress: string } | null;
}

/** User name, full name, a name made from the e-mail address, or the id: the first non-empty. */
export function displayNameForUser(user: NamedUser): string {
  const email = user.primaryEmailAddress?.emailAddress;
  const candidates = [user.username, user.fullName, email ? nameFromEmail(email) : undefined, user.id];
  return candidates.find((name): name is string => typeof name === "string" && name !== "") ?? user.id;
}

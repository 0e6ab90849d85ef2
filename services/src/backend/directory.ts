import type { ClerkClient } from "@clerk/backend";
import { clerkIdType, parseOrgPublicMetadata, parseUserPublicMetadata } from "@sundew/shared-model";

/** What the back end asks the authentication service about users and organizations. */
export class Directory {
  constructor(private readonly clerk: ClerkClient) {}

  user(userId: string) {
    return this.clerk.users.getUser(userId);
  }

  async userByEmail(email: string) {
    const { data } = await this.clerk.users.getUserList({ emailAddress: [email.trim().toLowerCase()] });
    return data[0] ?? null;
  }

  /** The caller's role in an organization, or null when not a member. */
  async roleIn(userId: string, organizationId: string): Promise<string | null> {
    const { data } = await this.clerk.users.getOrganizationMembershipList({ userId, limit: 500 });
    return data.find((m) => m.organization.id === organizationId)?.role ?? null;
  }

  /** The organizations the user belongs to. */
  async organizationsOf(userId: string) {
    const { data } = await this.clerk.users.getOrganizationMembershipList({ userId, limit: 500 });
    return data.map((m) => m.organization);
  }

  async organizationMemberIds(organizationId: string): Promise<string[]> {
    const { data } = await this.clerk.organizations.getOrganizationMembershipList({ organizationId, limit: 500 });
    return data.map((m) => m.publicUserData?.userId).filter((id): id is string => !!id);
  }

  /** The workspace ids listed for a user or an organization. */
  async workspaceIdsOf(clerkId: string): Promise<string[]> {
    if (clerkIdType(clerkId) === "user") return parseUserPublicMetadata((await this.user(clerkId)).publicMetadata).jazzWorkspaceIds;
    const org = await this.clerk.organizations.getOrganization({ organizationId: clerkId });
    return parseOrgPublicMetadata(org.publicMetadata).jazzWorkspaceIds;
  }

  async setWorkspaceIds(clerkId: string, ids: string[]): Promise<void> {
    const publicMetadata = { jazzWorkspaceIds: ids };
    if (clerkIdType(clerkId) === "user") await this.clerk.users.updateUserMetadata(clerkId, { publicMetadata });
    else await this.clerk.organizations.updateOrganizationMetadata(clerkId, { publicMetadata });
  }

  async invitationsOf(userId: string) {
    return parseUserPublicMetadata((await this.user(userId)).publicMetadata).jazzWorkspaceInvitations;
  }

  async updateUserPublicMetadata(userId: string, patch: Record<string, unknown>): Promise<void> {
    await this.clerk.users.updateUserMetadata(userId, { publicMetadata: patch });
  }
}

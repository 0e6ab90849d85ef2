import { Account, Group } from "jazz-tools";
import { createMemberRecord, createWorkspaceRecord, SundewWorkspace } from "@sundew/jazz-schema";

/** A person to list in a workspace's members. */
export interface MemberSpec {
  clerkId: string;
  name: string;
  jazzAccountId: string;
  /** The person's e-mail addresses; invitations to any of them are settled when the person joins. */
  emails?: readonly string[];
}

/** Sent for a group member that has no member record. */
export const UNKNOWN_CLERK_USER_ID = "unknown_clerk_user_id";

/** One entry of a removal: the member's user id and sync account. */
export interface UserToRemove {
  clerkUserId: string;
  jazzAccountId: string;
}

/** Writes workspace records as the back end's account, the only administrator of each workspace group. */
export class WorkspaceRecords {
  constructor(private readonly worker: Account) {}

  /** The sync account with this id, or null when the sync server does not have it. */
  async account(id: string): Promise<Account | null> {
    const account = await Account.load(id, { loadAs: this.worker });
    return account.$isLoaded ? account : null;
  }

  /** Creates a workspace whose group lets its members write; returns its id once the sync server has it. */
  async create(name: string, clerkId: string, members: Array<MemberSpec & { account: Account }>): Promise<string> {
    const owner = Group.create({ owner: this.worker });
    for (const m of members) owner.addMember(m.account, "writer");
    const workspace = createWorkspaceRecord(owner, {
      name,
      clerkId,
      members: Object.fromEntries(members.map((m) => [m.clerkId, createMemberRecord(owner, m)])),
    });
    await this.worker.$jazz.waitForAllCoValuesSync();
    return workspace.$jazz.id;
  }

  /** The workspace with its members and invited addresses, or null when it cannot be loaded. */
  async load(workspaceId: string) {
    const workspace = await SundewWorkspace.load(workspaceId, {
      resolve: { members: { $each: true }, invitatedEmails: true },
      loadAs: this.worker,
    });
    return workspace.$isLoaded ? workspace : null;
  }

  async addInvitedEmail(workspaceId: string, email: string): Promise<void> {
    const workspace = await this.require(workspaceId);
    if (!workspace.invitatedEmails.includes(email)) workspace.invitatedEmails.$jazz.push(email);
    await this.worker.$jazz.waitForAllCoValuesSync();
  }

  /**
   * Gives the account write access and a member record (undeleting an earlier one), and drops the person's
   * addresses from the pending invitations, which are stored in lower case.
   */
  async addMember(workspaceId: string, m: MemberSpec & { account: Account }): Promise<void> {
    const workspace = await this.require(workspaceId);
    const owner = workspace.$jazz.owner as Group;
    owner.addMember(m.account, "writer");
    const existing = workspace.members[m.clerkId];
    if (existing) {
      existing.$jazz.set("deleted", false);
      existing.$jazz.set("jazzAccountId", m.jazzAccountId);
    } else workspace.members.$jazz.set(m.clerkId, createMemberRecord(owner, m));
    const joined = new Set((m.emails ?? []).map((email) => email.trim().toLowerCase()));
    if (workspace.invitatedEmails.some((email) => joined.has(email.toLowerCase()))) {
      workspace.invitatedEmails.$jazz.remove((email) => joined.has(email.toLowerCase()));
    }
    await this.worker.$jazz.waitForAllCoValuesSync();
  }

  /**
   * Takes the accounts out of the workspace's group and marks their member records deleted. A member record's
   * own account wins over the one named; a group member without a record is found by its account id alone.
   * Returns the user ids whose member records it marked.
   */
  async removeMembers(workspaceId: string, users: UserToRemove[]): Promise<string[]> {
    const workspace = await this.require(workspaceId);
    const owner = workspace.$jazz.owner as Group;
    const removed: string[] = [];
    for (const user of users) {
      const member = user.clerkUserId === UNKNOWN_CLERK_USER_ID ? undefined : workspace.members[user.clerkUserId];
      if (user.clerkUserId !== UNKNOWN_CLERK_USER_ID && !member) continue;
      const accountId = member?.jazzAccountId || user.jazzAccountId;
      const isGroupMember = owner.members.some((m) => m.id === accountId && m.role !== "admin");
      const account = isGroupMember ? await this.account(accountId) : null;
      if (account && account.$jazz.id !== this.worker.$jazz.id) await owner.removeMember(account);
      if (member) {
        member.$jazz.set("deleted", true);
        removed.push(user.clerkUserId);
      }
    }
    await this.worker.$jazz.waitForAllCoValuesSync();
    return removed;
  }

  private async require(workspaceId: string) {
    const workspace = await this.load(workspaceId);
    if (!workspace) throw new Error(`workspace ${workspaceId} is not available`);
    return workspace;
  }
}

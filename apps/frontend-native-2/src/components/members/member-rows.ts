/** A member of the workspace's access group. */
export interface GroupMemberInfo {
  id: string;
  role: string;
}

/** What a member row needs of a member record. */
export interface MemberRecordInfo {
  clerkId: string;
  jazzAccountId: string;
  name: string;
}

export interface MemberRow {
  clerkUserId: string;
  jazzAccountId: string;
  name: string;
  role: "owner" | "member";
}

export const UNKNOWN_CLERK_USER_ID = "unknown_clerk_user_id";
export const UNNAMED_MEMBER = "<unnamed member>";

/**
 * One row per group member that is not an administrator (the back end's account), in the
 * group's order, named from the member record of the same sync account.
 */
export function memberRows(
  groupMembers: readonly GroupMemberInfo[],
  records: Iterable<MemberRecordInfo | null | undefined>,
  workspaceClerkId: string,
): MemberRow[] {
  const byAccount = new Map<string, MemberRecordInfo>();
  for (const record of records) {
    if (record?.jazzAccountId) byAccount.set(record.jazzAccountId, record);
  }
  return groupMembers
    .filter((member) => member.role !== "admin")
    .map((member) => {
      const record = byAccount.get(member.id);
      return {
        clerkUserId: record?.clerkId ?? UNKNOWN_CLERK_USER_ID,
        jazzAccountId: member.id,
        name: record?.name ?? UNNAMED_MEMBER,
        role: record && record.clerkId === workspaceClerkId ? "owner" : "member",
      };
    });
}

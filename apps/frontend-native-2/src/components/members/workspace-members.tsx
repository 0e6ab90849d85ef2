import { SundewWorkspace } from "@sundew/jazz-schema";
import { useCoState } from "jazz-tools/react";
import type { Group } from "jazz-tools";
import { InviteMember } from "./invite-member.tsx";
import { memberRows } from "./member-rows.ts";
import { RemoveMember } from "./remove-member.tsx";

export interface WorkspaceMembersProps {
  workspaceId: string;
  /** Whether the user may invite and remove. */
  manageable: boolean;
}

/**
 * The members of a workspace's access group and its pending invitations. Invitations carry
 * no cancel button: there is no operation that withdraws one.
 */
export function WorkspaceMembers({ workspaceId, manageable }: WorkspaceMembersProps) {
  const workspace = useCoState(SundewWorkspace, workspaceId, {
    resolve: { members: { $each: { $onError: "catch" } }, invitatedEmails: true },
  });
  if (!workspace.$isLoaded) return null;
  const group = workspace.$jazz.owner as Group;
  const records = Object.values(workspace.members).map((m) => (m?.$isLoaded ? m : null));
  const rows = memberRows(group.members, records, workspace.clerkId);

  return (
    <div className="flex flex-col gap-2" data-testid="workspace-members">
      <div className="flex items-center justify-between">
        <h3 className="font-semibold">Members</h3>
        {manageable && (
          <InviteMember workspaceId={workspaceId} workspaceClerkId={workspace.clerkId} workspaceName={workspace.name} />
        )}
      </div>
      <ul className="flex flex-col gap-1">
        {rows.map((row) => (
          <li key={row.jazzAccountId} className="flex items-center justify-between text-sm" data-testid="member-row">
            <span>{row.name}</span>
            {row.role === "owner" ? (
              <span className="text-muted-foreground">owner</span>
            ) : (
              manageable && <RemoveMember workspaceId={workspaceId} workspaceClerkId={workspace.clerkId} member={row} />
            )}
          </li>
        ))}
        {workspace.invitatedEmails.map((email) => (
          <li key={email} className="text-sm text-muted-foreground" data-testid="invitation-row">
            {email} (Invitation)
          </li>
        ))}
      </ul>
    </div>
  );
}

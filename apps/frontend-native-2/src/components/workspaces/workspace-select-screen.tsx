import { parseUserPublicMetadata } from "@sundew/shared-model";
import { Link } from "@tanstack/react-router";
import { PlusIcon } from "lucide-react";
import { FullContentLoading } from "@/components/feedback/full-content-loading";
import { Button } from "@/components/ui/button";
import { useCurrentUser } from "@/state/use-current-user";
import { InvitationRow } from "./invitation-row.tsx";
import { useRootWorkspaces } from "./use-root-workspaces.ts";
import { WorkspaceDataSync } from "./workspace-data-sync.tsx";
import { splitWorkspaceLists } from "./workspace-lists.ts";
import { WorkspaceOnList } from "./workspace-on-list.tsx";

/** The user's workspaces, pending invitations, and the sync with the auth metadata. */
export function WorkspaceSelectScreen() {
  const user = useCurrentUser();
  const root = useRootWorkspaces();
  if (!root) {
    return (
      <div className="h-full w-full">
        <FullContentLoading>Loading user data...</FullContentLoading>
      </div>
    );
  }
  const { jazzWorkspaceInvitations } = parseUserPublicMetadata((user.publicMetadata ?? {}) as Record<string, unknown>);
  const { mine, shared } = splitWorkspaceLists(root.workspaces, user.id);

  return (
    <div className="flex h-full flex-col p-4">
      <div className="flex h-8 items-center justify-between">
        <h1 className="text-xl font-bold">Workspaces</h1>
        <WorkspaceDataSync />
      </div>
      <div className="flex h-[calc(100%-2.5rem)] flex-col gap-6 overflow-y-auto pt-2">
        {jazzWorkspaceInvitations.length > 0 && (
          <section className="flex flex-col gap-2" data-testid="workspace-invitations">
            <h2 className="font-semibold">Workspace invitations</h2>
            {jazzWorkspaceInvitations.map((invitation) => (
              <InvitationRow key={invitation.jazzWorkspaceId} invitation={invitation} />
            ))}
          </section>
        )}
        <section className="flex flex-col gap-2" data-testid="my-workspaces">
          <div className="flex items-center gap-2">
            <h2 className="font-semibold">My Workspaces</h2>
            <Button asChild variant="outline" size="sm" className="h-6">
              <Link to="/app/mgmt/workspace-create" search={{ clerkId: user.id }}>
                <PlusIcon />
                New workspace
              </Link>
            </Button>
          </div>
          {mine.map((workspace) => (
            <WorkspaceOnList key={workspace.$jazz.id} workspaceId={workspace.$jazz.id} manageable />
          ))}
        </section>
        {shared.length > 0 && (
          <section className="flex flex-col gap-2" data-testid="shared-workspaces">
            <h2 className="font-semibold">Shared with me</h2>
            {shared.map((workspace) => (
              <WorkspaceOnList key={workspace.$jazz.id} workspaceId={workspace.$jazz.id} manageable={false} />
            ))}
          </section>
        )}
      </div>
    </div>
  );
}

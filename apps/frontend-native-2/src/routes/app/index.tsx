import { parseUserPublicMetadata, displayNameForUser } from "@sundew/shared-model";
import { createFileRoute, Navigate } from "@tanstack/react-router";
import { useCurrentUser } from "@/state/use-current-user";
import { useLatestSelectedWorkspace } from "@/state/use-latest-selected-workspace";
import { chooseWorkspaceStart } from "@/routes/-workspace-start";

/** Opens the last workspace, the workspace list, or the creation of a personal workspace. */
function WorkspaceChoice() {
  const user = useCurrentUser();
  const [latestWorkspaceId] = useLatestSelectedWorkspace();
  const { jazzWorkspaceIds } = parseUserPublicMetadata((user.publicMetadata ?? {}) as Record<string, unknown>);
  const start = chooseWorkspaceStart({
    latestWorkspaceId,
    jazzWorkspaceIds,
    userId: user.id,
    displayName: displayNameForUser(user),
  });
  if (start.to === "/app/$workspaceId") return <Navigate to={start.to} params={{ workspaceId: start.workspaceId }} />;
  if (start.to === "/app/mgmt/workspace-select") return <Navigate to={start.to} />;
  return <Navigate to={start.to} search={start.search} />;
}

export const Route = createFileRoute("/app/")({ component: WorkspaceChoice });

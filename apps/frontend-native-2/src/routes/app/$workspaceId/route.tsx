import { SundewWorkspace } from "@sundew/jazz-schema";
import { toError } from "@sundew/utils";
import { createFileRoute, Outlet, useNavigate } from "@tanstack/react-router";
import { useCoState } from "jazz-tools/react";
import { usePostHog } from "posthog-js/react";
import { useEffect } from "react";
import { ErrorBoundary, type FallbackProps } from "react-error-boundary";
import { CollectionDetailsDialog } from "@/components/collections";
import { FullContentError } from "@/components/feedback/full-content-error";
import { FullContentLoading } from "@/components/feedback/full-content-loading";
import { WorkspaceMemberDialog } from "@/components/members/workspace-member-dialog";
import { OpenNoteDialog } from "@/components/open-note";
import { QuestDetailsDialog } from "@/components/quests";
import { TagDetailsDialog } from "@/components/tags";
import { WorkspaceHotKeyManager } from "@/hotkeys";
import { logger } from "@/logger";
import { WorkspaceSearchParamsSchema } from "@/routes/-search-params";
import { useCurrentUser } from "@/state/use-current-user";
import { useLatestSelectedWorkspace } from "@/state/use-latest-selected-workspace";

function WorkspaceErrorFallback({ error }: FallbackProps) {
  const navigate = useNavigate();
  useEffect(() => {
    logger().error("Unhandled error occurred in workspace", { error });
  }, [error]);
  return (
    <div className="h-full w-full bg-background">
      <FullContentError
        title="Unexpected error occurred"
        message={toError(error).message}
        actionText="Try loading workspace again"
        onAction={() => void navigate({ to: "/app/mgmt/workspace-select" })}
      />
    </div>
  );
}

/** One workspace: remembered as the latest, announced to analytics, its screens inside a boundary. */
function WorkspaceLayout() {
  const { workspaceId } = Route.useParams();
  const user = useCurrentUser();
  const navigate = useNavigate();
  const analytics = usePostHog();
  const workspace = useCoState(SundewWorkspace, workspaceId);
  const [latestWorkspaceId, setLatestWorkspaceId] = useLatestSelectedWorkspace();
  const name = workspace.$isLoaded ? workspace.name : undefined;
  const loadingState = workspace.$jazz.loadingState;

  useEffect(() => {
    if (name !== undefined) analytics.group("sundew_workspace", workspaceId, { name });
    if (workspaceId !== latestWorkspaceId) setLatestWorkspaceId(workspaceId);
  }, [name, analytics, workspaceId, latestWorkspaceId, setLatestWorkspaceId]);

  useEffect(() => {
    if (loadingState === "loading") logger().debug("Workspace is loading");
    else if (loadingState === "unavailable") logger().error("Failed to load workspace");
    else if (loadingState === "unauthorized") {
      logger().error("User does not have access to workspace, or workspace cannot be loaded", {
        userId: user.id,
        workspaceId,
      });
    }
  }, [loadingState, user.id, workspaceId]);

  const backToSelection = () => void navigate({ to: "/app/mgmt/workspace-select" });
  if (!workspace.$isLoaded) {
    if (loadingState === "unauthorized") {
      return (
        <FullContentError
          title="Unauthorized"
          message="You do not have access to this workspace"
          actionText="Back to Workspace selection"
          onAction={backToSelection}
        />
      );
    }
    if (loadingState === "unavailable") {
      return (
        <FullContentError
          title="Load error"
          message="Failed to load Workspace"
          actionText="Back to Workspace selection"
          onAction={backToSelection}
        />
      );
    }
    return <FullContentLoading>Loading workspace...</FullContentLoading>;
  }
  return (
    <ErrorBoundary FallbackComponent={WorkspaceErrorFallback}>
      <Outlet />
      <WorkspaceHotKeyManager />
      <OpenNoteDialog />
      <QuestDetailsDialog />
      <TagDetailsDialog />
      <CollectionDetailsDialog />
      <WorkspaceMemberDialog />
    </ErrorBoundary>
  );
}

export const Route = createFileRoute("/app/$workspaceId")({
  validateSearch: WorkspaceSearchParamsSchema,
  component: WorkspaceLayout,
});

import { useQuery } from "@tanstack/react-query";
import { SundewAccount } from "@sundew/jazz-schema";
import { createFileRoute, Navigate } from "@tanstack/react-router";
import { useAccount } from "jazz-tools/react";
import { useEffect, useMemo } from "react";
import { FullContentLoading } from "@/components/feedback/full-content-loading";
import { logger } from "@/logger";
import { useCurrentUser } from "@/state/use-current-user";
import { openUserNote, WORKSPACE_INDEX_STALE_TIME, workspaceIndexKey } from "@/state/workspace-index";

/** Opens the user's newest note of the workspace, or a new introduction note. */
function WorkspaceIndex() {
  const { workspaceId } = Route.useParams();
  const user = useCurrentUser();
  const me = useAccount(SundewAccount);
  const log = useMemo(() => logger().with({ workspaceId, clerkUserId: user.id }), [workspaceId, user.id]);
  const query = useQuery({
    queryKey: workspaceIndexKey(workspaceId, user.id),
    staleTime: WORKSPACE_INDEX_STALE_TIME,
    enabled: me.$isLoaded,
    queryFn: () => {
      if (!me.$isLoaded) throw new Error("User not found");
      return openUserNote({ workspaceId, clerkUserId: user.id, me, log });
    },
  });
  const noAccess = query.isSuccess && query.data === null;
  useEffect(() => {
    if (noAccess) log.error("User does not have access to workspace, or could not load workspace");
  }, [noAccess, log]);

  if (query.error) {
    log.error("Error loading workspace", { error: query.error });
    throw query.error;
  }
  if (query.isPending || !me.$isLoaded) return <FullContentLoading>Loading notes...</FullContentLoading>;
  if (query.data === null) return <Navigate to="/app/mgmt/workspace-select" />;
  return <Navigate to="/app/$workspaceId/$entryId" params={{ workspaceId, entryId: query.data }} />;
}

export const Route = createFileRoute("/app/$workspaceId/")({ component: WorkspaceIndex });

import { useQuery, useQueryClient } from "@tanstack/react-query";
import { SundewAccount } from "@sundew/jazz-schema";
import { createFileRoute, Navigate, useRouter } from "@tanstack/react-router";
import { useAccount } from "jazz-tools/react";
import { useEffect, useMemo, useState } from "react";
import { FullContentLoading } from "@/components/feedback/full-content-loading";
import { logger } from "@/logger";
import { whenListsMayLoad } from "@/state/open-note-first";
import { checkRememberedNote, rememberedNote, rememberNote } from "@/state/remembered-note";
import { useCurrentUser } from "@/state/use-current-user";
import { openUserNote, WORKSPACE_INDEX_STALE_TIME, workspaceIndexKey } from "@/state/workspace-index";

const NO_ACCESS = "User does not have access to workspace, or could not load workspace";

/**
 * Opens the user's newest note of the workspace, or a new introduction note. The newest note kept from the
 * last session opens at once, before the notes list has loaded; once its editor exists, the list confirms it or
 * names another.
 */
function WorkspaceIndex() {
  const { workspaceId } = Route.useParams();
  const user = useCurrentUser();
  const me = useAccount(SundewAccount);
  const router = useRouter();
  const queryClient = useQueryClient();
  const log = useMemo(() => logger().with({ workspaceId, clerkUserId: user.id }), [workspaceId, user.id]);
  const queryKey = workspaceIndexKey(workspaceId, user.id);
  // A result still in the query cache comes first; the kept note only stands in for a load.
  const [remembered] = useState(() => (queryClient.getQueryData(queryKey) === undefined ? rememberedNote(workspaceId, user.id) : null));
  const findNewest = async () => {
    if (!me.$isLoaded) throw new Error("User not found");
    const found = await openUserNote({ workspaceId, clerkUserId: user.id, me, log });
    rememberNote(workspaceId, user.id, found);
    return found;
  };
  const query = useQuery({
    queryKey,
    staleTime: WORKSPACE_INDEX_STALE_TIME,
    enabled: me.$isLoaded && !remembered,
    queryFn: findNewest,
  });
  const noAccess = query.isSuccess && query.data === null;
  useEffect(() => {
    if (noAccess) log.error(NO_ACCESS);
  }, [noAccess, log]);
  const opensRemembered = !!remembered && me.$isLoaded;
  useEffect(() => {
    if (!opensRemembered || !remembered) return;
    const shown = (path: string) => path.replace(/\/+$/, "");
    void checkRememberedNote({
      remembered,
      // Once the kept note's editor exists: the check loads the workspace's record lists, which grow with it.
      newest: () => whenListsMayLoad().then(() => queryClient.fetchQuery({ queryKey, staleTime: WORKSPACE_INDEX_STALE_TIME, queryFn: findNewest })),
      stillShowing: () =>
        [`/app/${workspaceId}`, `/app/${workspaceId}/${remembered}`].includes(shown(router.state.location.pathname)),
      open: (entryId) => {
        if (entryId) void router.navigate({ to: "/app/$workspaceId/$entryId", params: { workspaceId, entryId }, replace: true });
        else {
          log.error(NO_ACCESS);
          void router.navigate({ to: "/app/mgmt/workspace-select", replace: true });
        }
      },
    }).catch((error: unknown) => log.error("Error loading workspace", { error }));
    // Once per opening of the kept note.
  }, [opensRemembered, remembered, workspaceId]);

  if (opensRemembered) return <Navigate to="/app/$workspaceId/$entryId" params={{ workspaceId, entryId: remembered }} />;
  if (query.error) {
    log.error("Error loading workspace", { error: query.error });
    throw query.error;
  }
  if (query.isPending || !me.$isLoaded) return <FullContentLoading>Loading notes...</FullContentLoading>;
  if (query.data === null) return <Navigate to="/app/mgmt/workspace-select" />;
  return <Navigate to="/app/$workspaceId/$entryId" params={{ workspaceId, entryId: query.data }} />;
}

export const Route = createFileRoute("/app/$workspaceId/")({ component: WorkspaceIndex });

import { useAuth, useOrganizationList, useUser } from "@clerk/clerk-react";
import { parseOrgPublicMetadata, parseUserPublicMetadata } from "@sundew/shared-model";
import { RefreshCwIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { cn } from "@/lib/utils";
import { reportErrorToUser } from "@/logger";
import { loadWorkspace } from "./load-workspace.ts";
import { syncWorkspaces } from "./sync-workspaces.ts";
import { useRootWorkspaces } from "./use-root-workspaces.ts";

/** Wait after the inputs settle before a sync starts. */
const SYNC_DELAY_MS = 50;
/** The resync button turns at least this long. */
const MIN_SPIN_MS = 500;

/**
 * Keeps the account root in line with the workspace ids of the auth metadata: syncs once per
 * visit and once per press of its resync button, which it renders.
 */
export function WorkspaceDataSync() {
  const { isLoaded, isSignedIn } = useAuth();
  const { user } = useUser();
  const { userMemberships } = useOrganizationList({ userMemberships: { pageSize: 100 } });
  const root = useRootWorkspaces();
  const [running, setRunning] = useState(false);
  const [triggered, setTriggered] = useState(false);
  const [spinning, setSpinning] = useState(false);
  const spinTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  // The memberships the client holds at the moment a sync starts.
  const memberships = useRef(userMemberships?.data);
  memberships.current = userMemberships?.data;

  const spin = () => {
    setSpinning(true);
    clearTimeout(spinTimer.current);
    spinTimer.current = setTimeout(() => setSpinning(false), MIN_SPIN_MS);
  };
  useEffect(() => () => clearTimeout(spinTimer.current), []);

  const me = root?.me;
  useEffect(() => {
    if (!isLoaded || !isSignedIn || !user || running || triggered || !me) return;
    const timer = setTimeout(() => {
      setRunning(true);
      setTriggered(true);
      spin();
      const { jazzWorkspaceIds } = parseUserPublicMetadata((user.publicMetadata ?? {}) as Record<string, unknown>);
      const organizationWorkspaceIds = (memberships.current ?? []).map(
        (m) => parseOrgPublicMetadata(m.organization.publicMetadata as Record<string, unknown>).jazzWorkspaceIds,
      );
      syncWorkspaces({
        workspaces: me.root.workspaces,
        userWorkspaceIds: jazzWorkspaceIds,
        organizationWorkspaceIds,
        load: loadWorkspace(me),
      })
        .catch(reportErrorToUser("Failed to sync workspaces"))
        .finally(() => setRunning(false));
    }, SYNC_DELAY_MS);
    return () => clearTimeout(timer);
  }, [isLoaded, isSignedIn, user, running, triggered, me]);

  const turning = running || spinning;
  const resync = () => {
    spin();
    void Promise.resolve(user?.reload())
      .catch(reportErrorToUser("Failed to sync workspaces"))
      .finally(() => setTriggered(false));
  };

  return (
    <Button
      variant="ghost"
      size="icon"
      className="h-6 w-6"
      disabled={turning}
      aria-label={turning ? "Syncing workspaces" : "Resync workspaces"}
      onClick={resync}
    >
      <RefreshCwIcon className={cn(turning && "animate-spin")} />
    </Button>
  );
}

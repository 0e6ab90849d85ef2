import { useUser } from "@clerk/clerk-react";
import type { JazzWorkspaceInvitation } from "@sundew/shared-model";
import { useMutation } from "@tanstack/react-query";
import { useRef, useState } from "react";
import { Button } from "@/components/ui/button";
import { logger } from "@/logger";
import { useTRPC } from "@/trpc/trpc-context";
import { loadWorkspace } from "./load-workspace.ts";
import { useRootWorkspaces } from "./use-root-workspaces.ts";

/** One pending invitation with its "Accept Invitation" button. */
export function InvitationRow({ invitation }: { invitation: JazzWorkspaceInvitation }) {
  const root = useRootWorkspaces();
  const { user } = useUser();
  const trpc = useTRPC();
  const acceptInvite = useMutation(trpc.acceptInvite.mutationOptions());
  const [failed, setFailed] = useState(false);
  // The whole accept (the call, the load and the user reload) counts as running; a press meanwhile, or after
  // the join, would ask for an invitation that is gone. The ref also catches a second press before a render.
  const [busy, setBusy] = useState(false);
  const pressed = useRef(false);
  if (!root) return null;
  if (failed) return <p className="text-sm text-destructive">Error occured while accepting invitation</p>;

  const accept = async () => {
    if (pressed.current) return;
    pressed.current = true;
    setBusy(true);
    let joined = false;
    try {
      const workspaceId = await acceptInvite.mutateAsync({ workspaceId: invitation.jazzWorkspaceId });
      const loaded = await loadWorkspace(root.me)(workspaceId);
      if (loaded.error) logger().error("Failed to load workspace after accepting invite", { error: loaded.error });
      else root.workspaces.$jazz.push(loaded.result);
      joined = true;
    } catch (error) {
      logger().error("Failed to accept invitation", { error });
      setFailed(true);
    } finally {
      // The metadata lists the invitation and the workspace ids; either may have changed.
      await user?.reload().catch((error: unknown) => logger().error("Failed to reload user", { error }));
      // After a join the row stays disabled until the reloaded metadata takes it away.
      if (!joined) {
        pressed.current = false;
        setBusy(false);
      }
    }
  };

  const accepting = busy || acceptInvite.isPending;
  return (
    <div className="flex items-center justify-between gap-2 rounded-md border p-2" data-testid="workspace-invitation">
      <div className="min-w-0">
        <p className="font-bold">{invitation.name}</p>
        <p className="text-sm text-muted-foreground">Invited by {invitation.invitedBy}</p>
      </div>
      <Button size="sm" disabled={accepting} onClick={() => void accept()}>
        {accepting ? "Accepting..." : "Accept Invitation"}
      </Button>
    </div>
  );
}

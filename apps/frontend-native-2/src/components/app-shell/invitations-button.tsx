import { useUser } from "@clerk/clerk-react";
import { parseUserPublicMetadata } from "@sundew/shared-model";
import { Link } from "@tanstack/react-router";
import { UsersIcon } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";

/** A link to the workspace list with the number of pending invitations; absent when there are none. */
export function InvitationsButton() {
  const { user } = useUser();
  if (!user) return null;
  const count = parseUserPublicMetadata(user.publicMetadata as Record<string, unknown>).jazzWorkspaceInvitations.length;
  if (count === 0) return null;
  return (
    <Button asChild variant="ghost" size="sm" className="h-5 px-1">
      <Link to="/app/mgmt/workspace-select">
        <UsersIcon />
        Invitations
        <Badge variant="secondary" className="size-4 justify-center rounded-full p-0">
          {count}
        </Badge>
      </Link>
    </Button>
  );
}

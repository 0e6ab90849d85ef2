import { useMutation } from "@tanstack/react-query";
import { Loader2Icon, XIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { toast } from "@/components/ui/use-toast";
import { logger } from "@/logger";
import { useTRPC } from "@/trpc/trpc-context";
import type { MemberRow } from "./member-rows.ts";

export interface RemoveMemberProps {
  workspaceId: string;
  workspaceClerkId: string;
  member: MemberRow;
}

/** Removes one member at once, without asking. */
export function RemoveMember({ workspaceId, workspaceClerkId, member }: RemoveMemberProps) {
  const trpc = useTRPC();
  const remove = useMutation(trpc.removeUsersFromWorkspace.mutationOptions());
  const onClick = async () => {
    try {
      await remove.mutateAsync({
        workspaceId,
        workspaceClerkId,
        usersToRemove: [{ clerkUserId: member.clerkUserId, jazzAccountId: member.jazzAccountId }],
      });
      toast({ title: "Success", description: "User removed successfully" });
    } catch (error) {
      logger().error("Failed to remove user", { error });
      toast({ title: "Error", description: "Failed to remove user", variant: "destructive" });
    }
  };
  return (
    <Button
      variant="ghost"
      size="icon"
      className="h-6 w-6 text-red-500 hover:text-red-600"
      aria-label={`Remove ${member.name}`}
      disabled={remove.isPending}
      onClick={() => void onClick()}
    >
      {remove.isPending ? <Loader2Icon className="animate-spin" /> : <XIcon />}
    </Button>
  );
}

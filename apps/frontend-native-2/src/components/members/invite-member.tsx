import { useMutation } from "@tanstack/react-query";
import { MailIcon, UserPlusIcon } from "lucide-react";
import { useState, type FormEvent } from "react";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DialogTrigger,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { toast } from "@/components/ui/use-toast";
import { logger } from "@/logger";
import { useTRPC } from "@/trpc/trpc-context";

export interface InviteMemberProps {
  workspaceId: string;
  workspaceClerkId: string;
  workspaceName: string;
}

/** "Invite User": a dialog that sends an invitation to one e-mail address. */
export function InviteMember({ workspaceId, workspaceClerkId, workspaceName }: InviteMemberProps) {
  const trpc = useTRPC();
  const invite = useMutation(trpc.inviteToWorkspace.mutationOptions());
  const [open, setOpen] = useState(false);
  const [email, setEmail] = useState("");
  const sending = invite.isPending;

  const onOpenChange = (next: boolean) => {
    setOpen(next);
    if (!next) setEmail("");
  };

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    if (sending || email.trim() === "") return;
    try {
      // Sent as typed; the back end normalises the address.
      await invite.mutateAsync({ emailAddress: email, workspaceClerkId, workspaceId });
      toast({ title: "Success", description: "User invited successfully" });
      setEmail("");
    } catch (error) {
      logger().error("Failed to invite user", { error });
      toast({ title: "Error", description: "Failed to invite user", variant: "destructive" });
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogTrigger asChild>
        <Button variant="outline" size="sm">
          <UserPlusIcon />
          Invite User
        </Button>
      </DialogTrigger>
      <DialogContent>
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <MailIcon className="h-5 w-5" />
            Invite to Workspace
          </DialogTitle>
          <DialogDescription>Send an invitation to join your workspace "{workspaceName}"</DialogDescription>
        </DialogHeader>
        <form onSubmit={(event) => void onSubmit(event)} className="flex flex-col gap-4">
          <div className="flex flex-col gap-2">
            <Label htmlFor="invite-email">Email address</Label>
            <Input
              id="invite-email"
              type="email"
              required
              placeholder="colleague@example.com"
              value={email}
              onChange={(event) => setEmail(event.target.value)}
            />
          </div>
          <DialogFooter>
            <Button type="button" variant="outline" disabled={sending} onClick={() => onOpenChange(false)}>
              Cancel
            </Button>
            <Button type="submit" disabled={sending || email.trim() === ""}>
              {sending ? "Sending..." : "Send Invite"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

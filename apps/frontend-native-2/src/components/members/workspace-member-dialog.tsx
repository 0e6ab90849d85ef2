import { useNavigate, useSearch } from "@tanstack/react-router";
import { withoutParams } from "@/components/object-picker/workspace-search";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "@/components/ui/dialog";
import { WorkspaceMemberDetails } from "./workspace-member-details.tsx";

/** A member's name and profile, open while the search parameter `memberId` is set. */
export function WorkspaceMemberDialog() {
  const search: Record<string, unknown> = useSearch({ strict: false });
  const memberId = typeof search.memberId === "string" ? search.memberId : undefined;
  const navigate = useNavigate();
  const close = () =>
    void navigate({ to: ".", search: ((previous: Record<string, unknown>) => withoutParams(previous, "memberId")) as never });
  return (
    <Dialog open={memberId !== undefined} onOpenChange={(open) => !open && close()}>
      <DialogContent className="flex h-[90vh] max-h-[42rem] w-[90vw] max-w-[42rem] flex-col">
        <DialogHeader>
          <DialogTitle>Workspace member</DialogTitle>
          <DialogDescription className="sr-only">Member details</DialogDescription>
        </DialogHeader>
        {memberId !== undefined ? <WorkspaceMemberDetails memberId={memberId} /> : <p>loading...</p>}
      </DialogContent>
    </Dialog>
  );
}

import { SundewAccount } from "@sundew/jazz-schema";
import { useNavigate } from "@tanstack/react-router";
import { useAccount } from "jazz-tools/react";
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
} from "@/components/ui/alert-dialog";
import { buttonVariants } from "@/components/ui/button";
import { reportErrorToUser } from "@/logger";
import { reportDeleteFailure } from "@/state/report-delete-failure";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { useNotePreview } from "@/state/use-note-preview";
import { useWorkspaceActions } from "@/state/workspace-actions";
import { deleteNoteAndPickNext } from "./delete-note";

export interface EntryDeleteDialogProps {
  entryId: string;
  open: boolean;
  setOpen: (open: boolean) => void;
}

/** Confirms deleting a note; then opens the newest remaining note (or a new one). */
export function EntryDeleteDialog({ entryId, open, setOpen }: EntryDeleteDialogProps) {
  const actions = useWorkspaceActions();
  const me = useAccount(SundewAccount);
  const workspaceId = useCurrentWorkspaceId();
  const navigate = useNavigate();
  const [title] = useNotePreview(entryId);
  if (!actions || !me.$isLoaded) return null;

  const onContinue = () => {
    setOpen(false);
    deleteNoteAndPickNext({ noteId: entryId, workspaceId, actions, loadAs: me })
      .then(({ next, relationFailure }) => {
        if (relationFailure) reportDeleteFailure("Failed to delete note", relationFailure);
        return navigate({
          to: "/app/$workspaceId/$entryId",
          params: { workspaceId, entryId: next },
          search: ((prev: Record<string, unknown>) => prev) as never,
        });
      })
      .catch(reportErrorToUser("Failed to delete note"));
  };

  return (
    <AlertDialog open={open} onOpenChange={setOpen}>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Are you absolutely sure?</AlertDialogTitle>
          <AlertDialogDescription>
            This action cannot be undone.
            <br />
            This will permanently delete the note <i>{title ?? ""}</i>
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <AlertDialogAction className={buttonVariants({ variant: "destructive" })} onClick={onContinue}>
            Continue
          </AlertDialogAction>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}

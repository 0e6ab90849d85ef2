import { useState } from "react";
import {
  AlertDialog,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogFooter,
  AlertDialogHeader,
  AlertDialogTitle,
  AlertDialogTrigger,
} from "@/components/ui/alert-dialog";
import { Button, buttonVariants } from "@/components/ui/button";
import { reportDeleteFailure } from "@/state/report-delete-failure";

export interface ObjectDeleteDialogProps {
  /** The label of the button that opens the confirmation. */
  buttonLabel: string;
  /** The sentence that stands before the object's name. */
  sentence: string;
  name: string;
  /** Deletes the object. */
  onDelete: () => Promise<void>;
  /** Called once the delete has finished; closes the object's dialog. */
  onDeleted: () => void;
}

/**
 * The danger-zone button and its confirmation. A failing delete shows a toast and the object's dialog
 * stays open; a delete that marked the object deleted but left relations behind has still deleted it,
 * so the toast says which relations stayed and the dialog closes.
 */
export function ObjectDeleteDialog({ buttonLabel, sentence, name, onDelete, onDeleted }: ObjectDeleteDialogProps) {
  const [open, setOpen] = useState(false);
  const confirm = async () => {
    setOpen(false);
    try {
      await onDelete();
    } catch (error) {
      if (!reportDeleteFailure(`Failed to ${buttonLabel.toLowerCase()}`, error).deleted) return;
    }
    onDeleted();
  };
  return (
    <AlertDialog open={open} onOpenChange={setOpen}>
      <AlertDialogTrigger asChild>
        <Button variant="destructive" size="sm">
          {buttonLabel}
        </Button>
      </AlertDialogTrigger>
      <AlertDialogContent>
        <AlertDialogHeader>
          <AlertDialogTitle>Are you absolutely sure?</AlertDialogTitle>
          <AlertDialogDescription>
            This action cannot be undone.
            <br />
            {sentence}
            <i>{name}</i>
          </AlertDialogDescription>
        </AlertDialogHeader>
        <AlertDialogFooter>
          <AlertDialogCancel>Cancel</AlertDialogCancel>
          <Button className={buttonVariants({ variant: "destructive" })} onClick={() => void confirm()}>
            Continue
          </Button>
        </AlertDialogFooter>
      </AlertDialogContent>
    </AlertDialog>
  );
}

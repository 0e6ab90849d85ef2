import { PlusIcon } from "lucide-react";
import { useState, type ReactNode } from "react";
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
import { logError } from "@/logger";
import { useWorkspaceActions } from "@/state/workspace-actions";

/**
 * "New Collection": creates a top-level collection named exactly as typed (an empty name too).
 * The field keeps its text while the dialog is closed with "Cancel".
 */
export function NewCollectionDialog({ children }: { children: ReactNode }) {
  const actions = useWorkspaceActions();
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const create = async () => {
    if (!actions) return;
    try {
      await actions.createNewCollection({ name, parentCollectionId: null });
    } catch (error) {
      logError("Failed to create collection")(error);
      return;
    }
    setName("");
    setOpen(false);
  };
  return (
    <Dialog open={open} onOpenChange={setOpen}>
      <DialogTrigger asChild>{children}</DialogTrigger>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>New Collection</DialogTitle>
          <DialogDescription>Create a new collection.</DialogDescription>
        </DialogHeader>
        <Input placeholder="New collection" value={name} onChange={(event) => setName(event.target.value)} />
        <DialogFooter>
          <Button variant="outline" onClick={() => setOpen(false)}>
            Cancel
          </Button>
          <Button onClick={() => void create()}>
            <PlusIcon />
            Create collection
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

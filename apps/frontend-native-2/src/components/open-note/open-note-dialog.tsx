import { useNavigate, useSearch } from "@tanstack/react-router";
import { useDeferredValue } from "react";
import { withoutParams } from "@/components/object-picker/workspace-search";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { NoteFuzzySearch } from "./note-fuzzy-search";

/**
 * "Open note": fuzzy search over the workspace's notes, open while `searchModal` is "open". The dialog follows the
 * parameter in a deferred render: the navigation's own render stays small, and React draws the dialog in slices
 * it can interrupt, its effects in a task of their own.
 */
export function OpenNoteDialog() {
  const requested = useSearch({ from: "/app/$workspaceId", select: (search) => search.searchModal === "open" });
  const open = useDeferredValue(requested);
  const navigate = useNavigate();
  const close = () =>
    void navigate({ to: ".", search: ((previous: Record<string, unknown>) => withoutParams(previous, "searchModal")) as never });
  // Mounted open rather than opened: a closed dialog's parts would each take the opening in a render of their own.
  if (!open) return null;
  return (
    <Dialog open onOpenChange={(next) => !next && close()}>
      <DialogContent className="flex h-[min(40rem,calc(100vh-4rem))] w-[min(40rem,calc(100vw-4rem))] max-w-none flex-col gap-0 overflow-hidden rounded-xl p-0">
        <DialogTitle className="sr-only">Open note</DialogTitle>
        <DialogDescription className="sr-only">Use fuzzy search to find notes</DialogDescription>
        <NoteFuzzySearch className="min-h-0 flex-1" />
      </DialogContent>
    </Dialog>
  );
}

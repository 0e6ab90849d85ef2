import { useNavigate, useSearch } from "@tanstack/react-router";
import { withoutParams } from "@/components/object-picker/workspace-search";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "@/components/ui/dialog";
import { NoteFuzzySearch } from "./note-fuzzy-search";

/** "Open note": fuzzy search over the workspace's notes, open while `searchModal` is "open". */
export function OpenNoteDialog() {
  const { searchModal } = useSearch({ from: "/app/$workspaceId" });
  const navigate = useNavigate();
  const close = () =>
    void navigate({ to: ".", search: ((previous: Record<string, unknown>) => withoutParams(previous, "searchModal")) as never });
  return (
    <Dialog open={searchModal === "open"} onOpenChange={(open) => !open && close()}>
      <DialogContent className="flex h-[min(40rem,calc(100vh-4rem))] w-[min(40rem,calc(100vw-4rem))] max-w-none flex-col gap-0 overflow-hidden rounded-xl p-0">
        <DialogTitle className="sr-only">Open note</DialogTitle>
        <DialogDescription className="sr-only">Use fuzzy search to find notes</DialogDescription>
        {searchModal === "open" && <NoteFuzzySearch className="min-h-0 flex-1" />}
      </DialogContent>
    </Dialog>
  );
}

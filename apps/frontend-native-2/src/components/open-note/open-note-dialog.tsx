import { useNavigate, useSearch } from "@tanstack/react-router";
import { useDeferredValue } from "react";
import { withoutParams } from "@/components/object-picker/workspace-search";
import { Dialog, DialogContent, DialogDescription, DialogOverlay, DialogTitle } from "@/components/ui/dialog";
import { NoteFuzzySearch, useWarmKeptTitles } from "./note-fuzzy-search";
import { usePainted } from "./use-painted";

/**
 * The frames the page draws before the dimmed page under the dialog (and its scroll lock): painting the whole window
 * anew comes after the dialog and its rows, each in a frame of its own.
 */
const OVERLAY_FRAMES = 2;

/**
 * "Open note": fuzzy search over the workspace's notes, open while `searchModal` is "open"; the titles kept for its
 * first answers are read as the workspace opens. The dialog follows the
 * parameter in a deferred render: the navigation's own render stays small, and React draws the dialog in slices
 * it can interrupt, its effects in a task of their own.
 */
export function OpenNoteDialog() {
  const requested = useSearch({ from: "/app/$workspaceId", select: (search) => search.searchModal === "open" });
  const open = useDeferredValue(requested);
  const navigate = useNavigate();
  useWarmKeptTitles();
  const close = () =>
    void navigate({ to: ".", search: ((previous: Record<string, unknown>) => withoutParams(previous, "searchModal")) as never });
  // Mounted open rather than opened: a closed dialog's parts would each take the opening in a render of their own.
  return open ? <OpenedDialog close={close} /> : null;
}

/**
 * Without the dialog's shadow: painting its blur in software took about 35 ms of the opening's first frame. The
 * dimmed page, drawn a few frames after the dialog, comes later in the page than the dialog itself: the dialog is
 * stacked above it (z-index 51 over its 50), or the dimmed page would cover it and take the presses on its rows.
 */
function OpenedDialog({ close }: { close: () => void }) {
  const painted = usePainted(OVERLAY_FRAMES);
  return (
    <Dialog open onOpenChange={(next) => !next && close()}>
      <DialogContent overlay={painted && <DialogOverlay />} className="z-[51] flex h-[min(40rem,calc(100vh-4rem))] w-[min(40rem,calc(100vw-4rem))] max-w-none flex-col gap-0 overflow-hidden rounded-xl p-0 shadow-none">
        <DialogTitle className="sr-only">Open note</DialogTitle>
        <DialogDescription className="sr-only">Use fuzzy search to find notes</DialogDescription>
        <NoteFuzzySearch className="min-h-0 flex-1" />
      </DialogContent>
    </Dialog>
  );
}

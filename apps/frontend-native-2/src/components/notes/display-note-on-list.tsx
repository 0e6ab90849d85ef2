import { Entry } from "@sundew/jazz-schema";
import { useCoState } from "jazz-tools/react";
import { EntryDetailsDisplay } from "@/components/relations/entry-relations";
import { useOpenEntryId, useWorkspaceNavigation } from "@/components/object-picker/workspace-search";
import { cn } from "@/lib/utils";
import { useNotePreview } from "@/state/use-note-preview";
import { useNoteTimestamps } from "@/state/use-note-timestamps";

/** Whether the note (with its text) is still loading. */
function useNoteLoading(entryId: string): boolean {
  return useCoState(Entry, entryId, { resolve: { text: true }, select: (note) => note.$jazz.loadingState === "loading" });
}

/**
 * A note's card in the notes list; nothing for notes without a title (empty or deleted). While the
 * note loads, a blank card keeps its place, so the list's end moves down as a page of cards is added.
 */
export function DisplayNoteOnList({ entryId }: { entryId: string }) {
  const loading = useNoteLoading(entryId);
  const [title, preview] = useNotePreview(entryId);
  const [createdAt] = useNoteTimestamps(entryId);
  const openEntryId = useOpenEntryId();
  const { openNote } = useWorkspaceNavigation();
  if (loading) return <div aria-hidden className="min-h-16" />;
  if (!title || createdAt == null) return null;
  const open = () => void openNote(entryId, (previous) => ({ ...previous, focus: "note" }));
  return (
    <div
      role="link"
      tabIndex={0}
      data-entry-id={entryId}
      onClick={open}
      onKeyDown={(event) => {
        // Only the card's own Enter: the badges inside it handle their keys themselves.
        if (event.key === "Enter" && event.target === event.currentTarget) open();
      }}
      className={cn(
        "flex min-h-16 cursor-pointer flex-col gap-1 px-3 py-2 hover:bg-accent/50",
        openEntryId === entryId && "bg-primary/20",
      )}
    >
      <div className="flex items-center justify-between gap-2">
        <span className="line-clamp-1 font-medium">{title}</span>
        <span className="shrink-0 text-xs text-muted-foreground">{new Date(createdAt).toISOString().slice(0, 10)}</span>
      </div>
      <p className="line-clamp-2 text-xs text-muted-foreground">{preview}</p>
      <div onClick={(event) => event.stopPropagation()}>
        <EntryDetailsDisplay entryId={entryId} />
      </div>
    </div>
  );
}

import { formatRelativeTime } from "@sundew/utils";
import { useNotePreview } from "@/state/use-note-preview";
import { useNoteTimestamps } from "@/state/use-note-timestamps";

export interface NoteCardProps {
  entryId: string;
  /** Opens the note. */
  onOpen: () => void;
}

/**
 * A note's card in an object's dialog: title, relative time of the last edit, preview.
 * Nothing while the note has no title or its last edit is unknown (empty or deleted notes).
 */
export function NoteCard({ entryId, onOpen }: NoteCardProps) {
  const [title, preview] = useNotePreview(entryId);
  const [, lastUpdatedAt] = useNoteTimestamps(entryId);
  if (!title || lastUpdatedAt == null) return null;
  return (
    <div
      role="link"
      tabIndex={0}
      onClick={onOpen}
      onKeyDown={(event) => {
        if (event.key === "Enter") onOpen();
      }}
      className="cursor-pointer rounded-md border p-2 hover:bg-accent"
    >
      <div className="flex items-center justify-between gap-2">
        <span className="truncate font-medium">{title}</span>
        <span className="shrink-0 text-xs text-muted-foreground">{formatRelativeTime(lastUpdatedAt)}</span>
      </div>
      <p className="line-clamp-2 text-sm text-muted-foreground">{preview}</p>
    </div>
  );
}

import { formatRelativeTime } from "@sundew/utils";
import { useState } from "react";
import { EntryRelations } from "@/components/relations/entry-relations";
import { useWorkspaceNavigation } from "@/components/object-picker/workspace-search";
import { Button } from "@/components/ui/button";
import { useNotePreview } from "@/state/use-note-preview";
import { useNoteTimestamps } from "@/state/use-note-timestamps";

export interface DisplaySimpleNoteProps {
  entryId: string;
  /** Called after the note has been opened. */
  onClick?: () => void;
}

/**
 * A note's card: title, relative time of the last edit, preview, and its relations on demand.
 * Nothing while the note has no title or its last edit is unknown (empty or deleted notes).
 * Click and Enter both open the note first and call `onClick` once that navigation is done,
 * so a caller that then closes its dialog changes the note's location, not the one before it.
 */
export function DisplaySimpleNote({ entryId, onClick }: DisplaySimpleNoteProps) {
  const [title, preview] = useNotePreview(entryId);
  const [, lastUpdatedAt] = useNoteTimestamps(entryId);
  const [showDetails, setShowDetails] = useState(false);
  const { openNote } = useWorkspaceNavigation();
  if (!title || lastUpdatedAt == null) return null;

  const activate = () => void openNote(entryId).then(() => onClick?.());
  return (
    <div
      role="link"
      tabIndex={0}
      onClick={activate}
      onKeyDown={(event) => {
        if (event.key === "Enter" && event.target === event.currentTarget) activate();
      }}
      className="group flex cursor-pointer flex-col gap-1 rounded-md border p-2 hover:bg-accent hover:text-accent-foreground"
    >
      <div className="flex items-center justify-between gap-2">
        <span className="truncate font-medium">{title}</span>
        <span className="shrink-0 text-xs text-muted-foreground group-hover:text-accent-foreground">{formatRelativeTime(lastUpdatedAt)}</span>
      </div>
      <p className="line-clamp-2 text-sm text-muted-foreground group-hover:text-accent-foreground">{preview}</p>
      <div>
        <Button
          variant="ghost"
          size="xs"
          onClick={(event) => {
            event.stopPropagation();
            setShowDetails((shown) => !shown);
          }}
          onKeyDown={(event) => event.stopPropagation()}
        >
          {showDetails ? "Hide Details" : "Show Details"}
        </Button>
      </div>
      {showDetails && (
        <div onClick={(event) => event.stopPropagation()} onKeyDown={(event) => event.stopPropagation()}>
          <EntryRelations entryId={entryId} />
        </div>
      )}
    </div>
  );
}

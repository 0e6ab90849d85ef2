import { useNotePreview } from "@/state/use-note-preview";

/** A note's title and preview as a card; nothing while it loads or when it has no text. */
export function ChatNoteCard({ noteId }: { noteId: string }) {
  const [title, preview] = useNotePreview(noteId);
  if (title === null) return null;
  return (
    <div data-note-id={noteId} className="flex flex-col gap-0.5 rounded-md border bg-background p-2">
      <div className="truncate text-sm font-medium">{title}</div>
      {preview && <div className="line-clamp-2 text-xs text-muted-foreground">{preview}</div>}
    </div>
  );
}

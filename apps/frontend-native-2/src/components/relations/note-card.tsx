import { DisplaySimpleNote } from "@/components/relations/display-simple-note";

export interface NoteCardProps {
  entryId: string;
  /** Called once the card has opened the note. */
  onOpen: () => void;
}

/** A note's card in an object's dialog. */
export function NoteCard({ entryId, onOpen }: NoteCardProps) {
  return <DisplaySimpleNote entryId={entryId} onClick={onOpen} />;
}

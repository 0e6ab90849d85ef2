import { FileTextIcon, FolderIcon, HashIcon, SquareCheckIcon, UserIcon } from "lucide-react";

type IconProps = { className?: string };

/** A note: a page with lines of text. */
export function SdNoteIcon({ className }: IconProps) {
  return <FileTextIcon className={className} />;
}

/** A todo item: a ticked box. */
export function SdTodoIcon({ className }: IconProps) {
  return <SquareCheckIcon className={className} />;
}

/** A tag: a hash sign. */
export function SdTagIcon({ className }: IconProps) {
  return <HashIcon className={className} />;
}

/** A collection: a folder. */
export function SdCollectionIcon({ className }: IconProps) {
  return <FolderIcon className={className} />;
}

/** A member: a person. */
export function SdUserIcon({ className }: IconProps) {
  return <UserIcon className={className} />;
}

import { Link } from "@tanstack/react-router";
import type { ReactNode } from "react";
import { SdCollectionIcon, SdNoteIcon, SdTagIcon, SdTodoIcon, SdUserIcon } from "@/components/object-icons";
import { cn } from "@/lib/utils";

/** What every in-app object link receives. */
export interface ObjectLinkProps {
  workspaceId: string;
  objectId: string;
  children: ReactNode;
  className?: string;
}

type SearchParams = Record<string, unknown>;

const linkClasses = (className?: string) => cn("inline-flex items-center gap-1 text-purple-500 underline", className);
const ICON_CLASSES = "size-3 shrink-0";

/** A note: opens it in its workspace with the note focused. */
export function NoteLink({ workspaceId, objectId, children, className }: ObjectLinkProps) {
  return (
    <Link
      to="/app/$workspaceId/$entryId"
      params={{ workspaceId, entryId: objectId }}
      search={(current: SearchParams) => ({ ...current, focus: "note" as const })}
      className={linkClasses(className)}
    >
      <SdNoteIcon className={ICON_CLASSES} />
      {children}
    </Link>
  );
}

/** A link that stays on the current screen and sets one search parameter, which opens a panel or dialog. */
function SearchParamLink({
  param,
  objectId,
  icon,
  children,
  className,
}: Omit<ObjectLinkProps, "workspaceId"> & { param: string; icon: ReactNode }) {
  return (
    <Link
      to="."
      search={(current: SearchParams) => ({ ...current, [param]: objectId })}
      className={linkClasses(className)}
    >
      {icon}
      {children}
    </Link>
  );
}

/** A member: opens the member dialog. */
export function UserLink(props: ObjectLinkProps) {
  return <SearchParamLink param="memberId" icon={<SdUserIcon className={ICON_CLASSES} />} {...props} />;
}

/** A tag: opens its panel. */
export function TagLink(props: ObjectLinkProps) {
  return <SearchParamLink param="tagId" icon={<SdTagIcon className={ICON_CLASSES} />} {...props} />;
}

/** A collection: opens its panel. */
export function CollectionLink(props: ObjectLinkProps) {
  return <SearchParamLink param="collectionId" icon={<SdCollectionIcon className={ICON_CLASSES} />} {...props} />;
}

/** A todo item: opens its panel. */
export function TodoItemLink(props: ObjectLinkProps) {
  return <SearchParamLink param="questId" icon={<SdTodoIcon className={ICON_CLASSES} />} {...props} />;
}

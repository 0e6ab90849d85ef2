import { Collection, Quest, SundewWorkspace, Tag } from "@sundew/jazz-schema";
import { parseSdObjectId, type SdObjectKind } from "@sundew/shared-model";
import { useCoState } from "jazz-tools/react";
import type { ComponentType, ReactNode } from "react";
import { logger } from "@/logger";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { useNotePreview } from "@/state/use-note-preview";
import {
  CollectionLink,
  NoteLink,
  TagLink,
  TodoItemLink,
  UserLink,
  type ObjectLinkProps,
} from "./object-kind-links.tsx";

const LINK_OF_KIND: Record<SdObjectKind, ComponentType<ObjectLinkProps>> = {
  notes: NoteLink,
  users: UserLink,
  tags: TagLink,
  collections: CollectionLink,
  todoitems: TodoItemLink,
};

export interface SundewObjectLinkProps {
  href: string;
  children: ReactNode;
  className?: string;
}

/** An in-app link to the object a canonical address names, labelled by `children`. */
export function SundewObjectLink({ href, children, className }: SundewObjectLinkProps) {
  const parsed = parseSdObjectId(href);
  if (!parsed) {
    // Expected while a streamed answer has only part of the address yet.
    logger().debug("SundewNoteLink: Invalid sundew object link passed in", { href });
    return <>{children}</>;
  }
  const KindLink = LINK_OF_KIND[parsed.kind];
  return (
    <KindLink workspaceId={parsed.workspaceId} objectId={parsed.objectId} className={className}>
      {children}
    </KindLink>
  );
}

type PrettyLinkProps = Omit<ObjectLinkProps, "children">;

/** A note by its title; nothing while loading, for a deleted or an untitled note. */
export function PrettyNoteLink(props: PrettyLinkProps) {
  const [title] = useNotePreview(props.objectId);
  return title ? <NoteLink {...props}>{title}</NoteLink> : null;
}

/** A member of the current workspace by name, "<unnamed>" when missing or nameless. */
export function PrettyUserLink(props: PrettyLinkProps) {
  const workspace = useCoState(SundewWorkspace, useCurrentWorkspaceId(), {
    resolve: { members: { $each: { $onError: "catch" } } },
  });
  if (!workspace.$isLoaded) return null;
  const member = workspace.members[props.objectId];
  const name = member?.$isLoaded ? member.name : "";
  return <UserLink {...props}>{name || "<unnamed>"}</UserLink>;
}

/** A tag by name; nothing while loading or once deleted. */
export function PrettyTagLink(props: PrettyLinkProps) {
  const tag = useCoState(Tag, props.objectId);
  return tag.$isLoaded && !tag.deleted ? <TagLink {...props}>{tag.name}</TagLink> : null;
}

/** A collection by name; nothing while loading or once deleted. */
export function PrettyCollectionLink(props: PrettyLinkProps) {
  const collection = useCoState(Collection, props.objectId);
  return collection.$isLoaded && !collection.deleted ? (
    <CollectionLink {...props}>{collection.name}</CollectionLink>
  ) : null;
}

/** A todo item by name; nothing while loading or once deleted. */
export function PrettyTodoItemLink(props: PrettyLinkProps) {
  const quest = useCoState(Quest, props.objectId);
  return quest.$isLoaded && !quest.deleted ? <TodoItemLink {...props}>{quest.name}</TodoItemLink> : null;
}

const PRETTY_LINK_OF_KIND: Record<SdObjectKind, ComponentType<PrettyLinkProps>> = {
  notes: PrettyNoteLink,
  users: PrettyUserLink,
  tags: PrettyTagLink,
  collections: PrettyCollectionLink,
  todoitems: PrettyTodoItemLink,
};

/** An in-app link labelled by the object's live name; nothing while the name is not known. */
export function SundewPrettyObjectLink({ href, className }: { href: string; className?: string }) {
  const parsed = parseSdObjectId(href);
  if (!parsed) {
    logger().error("SundewPrettyObjectLink: Invalid sundew object link passed in", { href });
    return null;
  }
  const PrettyLink = PRETTY_LINK_OF_KIND[parsed.kind];
  return <PrettyLink workspaceId={parsed.workspaceId} objectId={parsed.objectId} className={className} />;
}

import { Collection, Entry, Quest, SundewWorkspace, Tag } from "@sundew/jazz-schema";
import { parseSdObjectId, type SdObjectKind } from "@sundew/shared-model";
import { useCoState } from "jazz-tools/react";
import type { ComponentType, ReactNode } from "react";
import { logger } from "@/logger";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { notePreviewFromHtml, PREVIEW_HTML_LENGTH } from "@/state/use-note-preview";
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

/** Shown while a linked record loads. */
export const LOADING_LABEL = "Loading...";
/** Shown for a note that is deleted, has no title or cannot be loaded: the title rule's own fallback. */
export const UNTITLED_NOTE_LABEL = "<Note>";
/** Shown for a member, tag, collection or todo item without a name, deleted or not loadable. */
export const UNNAMED_LABEL = "<unnamed>";

const STILL_LOADING = Symbol("loading");
const NO_NAME = Symbol("no name");

/** A record's name once loaded and not deleted; otherwise whether it is still loading (plain values, so a
 * subscription re-renders only when the label changes). */
type NameState = string | typeof STILL_LOADING | typeof NO_NAME;

/** `name` is asked only once the record is loaded. */
function nameState(record: { $isLoaded: boolean; $jazz: { loadingState: string } }, name: () => string | null | false): NameState {
  if (!record.$isLoaded) return record.$jazz.loadingState === "loading" ? STILL_LOADING : NO_NAME;
  return name() || NO_NAME;
}

/**
 * The label of a link: the name, "Loading..." while the record loads, else `fallback`. A link always shows some
 * text, so a link to a record that is gone stays visible (and can be selected and deleted in a note).
 */
function labelOf(state: NameState, fallback: string): ReactNode {
  if (state === STILL_LOADING) return <span className="text-muted-foreground">{LOADING_LABEL}</span>;
  return state === NO_NAME ? fallback : state;
}

/** A note by its title; "<Note>" for a deleted or untitled note. */
export function PrettyNoteLink(props: PrettyLinkProps) {
  const state = useCoState(Entry, props.objectId, {
    resolve: { text: true },
    select: (note) =>
      nameState(note, () => note.$isLoaded && !note.deleted && notePreviewFromHtml(note.text.toString().slice(0, PREVIEW_HTML_LENGTH))[0]),
  });
  return <NoteLink {...props}>{labelOf(state, UNTITLED_NOTE_LABEL)}</NoteLink>;
}

/** A member of the current workspace by name, "<unnamed>" when missing or nameless. */
export function PrettyUserLink(props: PrettyLinkProps) {
  const workspace = useCoState(SundewWorkspace, useCurrentWorkspaceId(), {
    resolve: { members: { $each: { $onError: "catch" } } },
  });
  if (!workspace.$isLoaded) {
    const state = workspace.$jazz.loadingState === "loading" ? STILL_LOADING : NO_NAME;
    return <UserLink {...props}>{labelOf(state, UNNAMED_LABEL)}</UserLink>;
  }
  const member = workspace.members[props.objectId];
  const name = member?.$isLoaded ? member.name : "";
  return <UserLink {...props}>{name || UNNAMED_LABEL}</UserLink>;
}

/** A tag by name; "<unnamed>" once deleted. */
export function PrettyTagLink(props: PrettyLinkProps) {
  const tag = useCoState(Tag, props.objectId);
  return <TagLink {...props}>{labelOf(nameState(tag, () => tag.$isLoaded && !tag.deleted && tag.name), UNNAMED_LABEL)}</TagLink>;
}

/** A collection by name; "<unnamed>" once deleted. */
export function PrettyCollectionLink(props: PrettyLinkProps) {
  const collection = useCoState(Collection, props.objectId);
  return (
    <CollectionLink {...props}>{labelOf(nameState(collection, () => collection.$isLoaded && !collection.deleted && collection.name), UNNAMED_LABEL)}</CollectionLink>
  );
}

/** A todo item by name; "<unnamed>" once deleted. */
export function PrettyTodoItemLink(props: PrettyLinkProps) {
  const quest = useCoState(Quest, props.objectId);
  return <TodoItemLink {...props}>{labelOf(nameState(quest, () => quest.$isLoaded && !quest.deleted && quest.name), UNNAMED_LABEL)}</TodoItemLink>;
}

const PRETTY_LINK_OF_KIND: Record<SdObjectKind, ComponentType<PrettyLinkProps>> = {
  notes: PrettyNoteLink,
  users: PrettyUserLink,
  tags: PrettyTagLink,
  collections: PrettyCollectionLink,
  todoitems: PrettyTodoItemLink,
};

/** An in-app link labelled by the object's live name, a loading text while it loads, else a fallback text. */
export function SundewPrettyObjectLink({ href, className }: { href: string; className?: string }) {
  const parsed = parseSdObjectId(href);
  if (!parsed) {
    logger().error("SundewPrettyObjectLink: Invalid sundew object link passed in", { href });
    return null;
  }
  const PrettyLink = PRETTY_LINK_OF_KIND[parsed.kind];
  return <PrettyLink workspaceId={parsed.workspaceId} objectId={parsed.objectId} className={className} />;
}

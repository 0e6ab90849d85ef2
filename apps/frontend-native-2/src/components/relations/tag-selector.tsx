import { SundewWorkspace, type Tag } from "@sundew/jazz-schema";
import { liveRecords } from "@sundew/shared-model";
import { parseIdentifier } from "@sundew/utils";
import type { MaybeLoaded } from "jazz-tools";
import { useCoState } from "jazz-tools/react";
import type { ReactNode } from "react";
import { ObjectPicker } from "@/components/object-picker/object-picker";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { useWorkspaceActions } from "@/state/workspace-actions";
import { DisplayTagNameBadgeOnList } from "./tag-badge.tsx";

export interface TagSelectorProps {
  /** Called with a tag's object id. */
  onSelect: (tagId: string) => void;
  /** Object ids of the tags that carry a check mark. */
  selectedTags: readonly string[];
  /** The trigger. */
  children: ReactNode;
}

/** The live tag of the workspace's map under the identifier that `name` gives, if there is one. */
export function liveTagForName(
  tags: Record<string, MaybeLoaded<Tag> | undefined>,
  name: string,
): Tag | undefined {
  const tag = tags[`tag:${parseIdentifier(name)}`];
  return tag?.$isLoaded && !tag.deleted ? tag : undefined;
}

/**
 * The tag picker. Creating a tag whose identifier a live tag already holds chooses that tag
 * instead, so the older tag keeps its place in the workspace; when it is already selected,
 * nothing is reported (it stays selected).
 */
export function TagSelector({ onSelect, selectedTags, children }: TagSelectorProps) {
  const workspaceId = useCurrentWorkspaceId();
  const actions = useWorkspaceActions();
  const workspace = useCoState(SundewWorkspace, workspaceId, {
    resolve: { tags: { $each: { keywords: true, $onError: "catch" } } },
  });
  const loaded = workspace.$isLoaded && actions !== undefined;
  const tags = workspace.$isLoaded ? liveRecords(Object.values(workspace.tags)) : [];

  const create = (name: string) => {
    if (!workspace.$isLoaded || !actions) return null;
    const existing = liveTagForName(workspace.tags, name);
    if (existing) return selectedTags.includes(existing.$jazz.id) ? null : existing.$jazz.id;
    return actions.createNewTag({ name });
  };

  return (
    <ObjectPicker
      rows={
        loaded
          ? tags.map((tag) => ({
              id: tag.$jazz.id,
              keywords: [tag.name, ...(tag.keywords.$isLoaded ? tag.keywords : [])],
              badge: <DisplayTagNameBadgeOnList tagId={tag.$jazz.id} />,
            }))
          : undefined
      }
      selectedIds={selectedTags}
      onSelect={onSelect}
      placeholder="Search or create tags..."
      createLabel={(search) => (search.trim() === "" ? "Write to create tag" : `Create tag "${search}"`)}
      create={create}
    >
      {children}
    </ObjectPicker>
  );
}

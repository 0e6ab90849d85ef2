import { SundewWorkspace } from "@sundew/jazz-schema";
import { liveRecords } from "@sundew/shared-model";
import { useCoState } from "jazz-tools/react";
import type { ReactNode } from "react";
import { ObjectPicker } from "@/components/object-picker/object-picker";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { useWorkspaceActions } from "@/state/workspace-actions";
import { DisplayCollectionNameBadgeOnList } from "./collection-badge.tsx";

export interface CollectionSelectorProps {
  /** Called with a collection's object id. */
  onSelect: (collectionId: string) => void;
  /** Object ids of the collections that carry a check mark. */
  selectedCollections: readonly string[];
  /** The trigger. */
  children: ReactNode;
}

/** The collection picker: every collection of the workspace, nested ones included; creates top-level ones. */
export function CollectionSelector({ onSelect, selectedCollections, children }: CollectionSelectorProps) {
  const workspaceId = useCurrentWorkspaceId();
  const actions = useWorkspaceActions();
  const workspace = useCoState(SundewWorkspace, workspaceId, {
    resolve: { collections: { $each: { $onError: "catch" } } },
  });
  const rows =
    workspace.$isLoaded && actions
      ? liveRecords(workspace.collections).map((collection) => ({
          id: collection.$jazz.id,
          keywords: [collection.name],
          badge: <DisplayCollectionNameBadgeOnList collectionId={collection.$jazz.id} />,
        }))
      : undefined;
  return (
    <ObjectPicker
      rows={rows}
      selectedIds={selectedCollections}
      onSelect={onSelect}
      placeholder="Search or create collections..."
      createLabel={(search) => `Create collection "${search}"`}
      create={(name) => (actions ? actions.createNewCollection({ name, parentCollectionId: null }) : null)}
      createFailureMessage="Failed to create collection"
    >
      {children}
    </ObjectPicker>
  );
}

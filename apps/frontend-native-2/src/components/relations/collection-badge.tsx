import { Collection } from "@sundew/jazz-schema";
import { FolderTreeIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import { ObjectBadge } from "@/components/object-picker/object-badge";
import { useWorkspaceNavigation } from "@/components/object-picker/workspace-search";

export interface DisplayCollectionNameBadgeProps {
  /** The collection's object id. */
  collectionId: string;
  onDelete?: () => void;
}

/** A collection's badge; a click opens the collection's dialog. Nothing until it has loaded. */
export function DisplayCollectionNameBadge({ collectionId, onDelete }: DisplayCollectionNameBadgeProps) {
  const { openObject } = useWorkspaceNavigation();
  return (
    <CollectionBadge
      collectionId={collectionId}
      onOpen={() => void openObject("collectionId", collectionId)}
      onDelete={onDelete}
    />
  );
}

/** A collection's badge as a picker row shows it: no click action, no remove button. */
export function DisplayCollectionNameBadgeOnList({ collectionId }: { collectionId: string }) {
  return <CollectionBadge collectionId={collectionId} />;
}

function CollectionBadge({
  collectionId,
  onOpen,
  onDelete,
}: {
  collectionId: string;
  onOpen?: () => void;
  onDelete?: () => void;
}) {
  const collection = useCoState(Collection, collectionId);
  if (!collection.$isLoaded) return null;
  return <ObjectBadge icon={<FolderTreeIcon />} name={collection.name} onOpen={onOpen} onDelete={onDelete} />;
}

import { Collection } from "@sundew/jazz-schema";
import { FolderTreeIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import { InlineNameField } from "@/components/object-picker/inline-name-field";
import { ObjectDeleteDialog } from "@/components/object-picker/object-delete-dialog";
import { DescribedObjectBody } from "@/components/relations/object-details";
import { ObjectDialog } from "@/components/object-picker/object-dialog";
import { useWorkspaceNavigation } from "@/components/object-picker/workspace-search";
import { useWorkspaceActions } from "@/state/workspace-actions";

/** The collection dialog, open while the search parameter `collectionId` is set. */
export function CollectionDetailsDialog() {
  return (
    <ObjectDialog
      param="collectionId"
      description="Collection details"
      header={(collectionId) => <CollectionDetailHeader collectionId={collectionId} />}
      body={(collectionId) => <CollectionDetails collectionId={collectionId} />}
    />
  );
}

/** The folder-tree icon and the name field. */
export function CollectionDetailHeader({ collectionId }: { collectionId: string }) {
  const collection = useCoState(Collection, collectionId);
  return (
    <>
      <FolderTreeIcon className="size-5 shrink-0" />
      {collection.$isLoaded && (
        <InlineNameField value={collection.name} onChange={(name) => collection.$jazz.set("name", name)} />
      )}
    </>
  );
}

/** Description, the collection's notes and the danger zone; child collections are not listed. */
export function CollectionDetails({ collectionId }: { collectionId: string }) {
  const actions = useWorkspaceActions();
  const collection = useCoState(Collection, collectionId, {
    resolve: { content: true, entries: { $each: { $onError: "catch" } } },
  });
  if (!collection.$isLoaded || !actions) return <p>Loading...</p>;
  return (
    <DescribedObjectBody
      content={collection.content}
      descriptionPlaceholder="Add a description for this collection..."
      notesHeading={(count) => `Notes in collection (${count})`}
      entries={collection.entries}
      param="collectionId"
      deleteButton={<CollectionDeleteDialog collectionId={collectionId} name={collection.name} />}
    />
  );
}

/** "Delete collection" and its confirmation; a finished delete closes the collection dialog. */
export function CollectionDeleteDialog({ collectionId, name }: { collectionId: string; name: string }) {
  const actions = useWorkspaceActions();
  const { closeObject } = useWorkspaceNavigation();
  if (!actions) return null;
  return (
    <ObjectDeleteDialog
      buttonLabel="Delete collection"
      sentence="This will permanently delete the collection "
      name={name}
      onDelete={() => actions.deleteCollection({ collectionId })}
      onDeleted={() => void closeObject("collectionId")}
    />
  );
}

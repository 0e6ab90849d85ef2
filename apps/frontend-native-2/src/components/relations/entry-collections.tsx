import type { ReactNode } from "react";
import { useEntryRelation } from "@/components/object-picker/entry-relations";
import { DisplayCollectionNameBadge } from "./collection-badge.tsx";
import { CollectionSelector } from "./collection-selector.tsx";

/** The note's collection badges in its order, each with a remove button that unlinks it. */
export function EntryCollectionList({ entryId }: { entryId: string }) {
  const { linkedIds, unlink } = useEntryRelation("collection", entryId);
  return linkedIds.map((collectionId) => (
    <DisplayCollectionNameBadge key={collectionId} collectionId={collectionId} onDelete={() => unlink(collectionId)} />
  ));
}

/** The collection picker under a note: choosing one unlinks it when linked and links it otherwise. */
export function EntryCollectionSelector({ entryId, children }: { entryId: string; children: ReactNode }) {
  const { linkedIds, toggle } = useEntryRelation("collection", entryId);
  return (
    <CollectionSelector selectedCollections={linkedIds} onSelect={toggle}>
      {children}
    </CollectionSelector>
  );
}

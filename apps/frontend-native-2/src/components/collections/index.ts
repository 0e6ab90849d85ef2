export { NotesCollectionsContainer } from "./notes-collections-container.tsx";
export { CollectionSelector, type CollectionSelectorProps } from "@/components/relations/collection-selector";
export { DisplayCollectionNameBadge, DisplayCollectionNameBadgeOnList } from "@/components/relations/collection-badge";
export { CollectionDetailsDialog } from "./collection-details-dialog.tsx";
export { EntryCollectionList, EntryCollectionSelector } from "@/components/relations/entry-collections";

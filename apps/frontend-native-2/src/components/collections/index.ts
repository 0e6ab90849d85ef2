export { NotesCollectionsContainer } from "./notes-collections-container.tsx";
export { CollectionSelector, type CollectionSelectorProps } from "./collection-selector.tsx";
export { DisplayCollectionNameBadge, DisplayCollectionNameBadgeOnList } from "./collection-badge.tsx";
export { CollectionDetailsDialog } from "./collection-details-dialog.tsx";
export { EntryCollectionList, EntryCollectionSelector } from "./entry-collections.tsx";

export { TagSelector, type TagSelectorProps } from "./tag-selector.tsx";
export { DisplayTagNameBadge, DisplayTagNameBadgeOnList } from "./tag-badge.tsx";
export { TagDetailsDialog } from "./tag-details-dialog.tsx";
export { EntryTagList, EntryTagSelector } from "./entry-tags.tsx";

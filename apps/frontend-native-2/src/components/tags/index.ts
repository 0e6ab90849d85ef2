export { TagSelector, type TagSelectorProps } from "@/components/relations/tag-selector";
export { DisplayTagNameBadge, DisplayTagNameBadgeOnList } from "@/components/relations/tag-badge";
export { TagDetailsDialog } from "./tag-details-dialog.tsx";
export { EntryTagList, EntryTagSelector } from "@/components/relations/entry-tags";

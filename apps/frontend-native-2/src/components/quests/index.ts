export { NotesQuestsContainer } from "./notes-quests-container.tsx";
export { QuestSelector, type QuestSelectorProps } from "./quest-selector.tsx";
export { DisplayQuestNameBadge, DisplayQuestNameBadgeOnList } from "./quest-badge.tsx";
export { QuestDetailsDialog } from "./quest-details-dialog.tsx";
export { EntryQuestList, EntryQuestSelector } from "./entry-quests.tsx";

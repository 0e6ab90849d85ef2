export { NotesQuestsContainer } from "./notes-quests-container.tsx";
export { QuestSelector, type QuestSelectorProps } from "@/components/relations/quest-selector";
export { DisplayQuestNameBadge, DisplayQuestNameBadgeOnList } from "@/components/relations/quest-badge";
export { QuestDetailsDialog } from "./quest-details-dialog.tsx";
export { EntryQuestList, EntryQuestSelector } from "@/components/relations/entry-quests";

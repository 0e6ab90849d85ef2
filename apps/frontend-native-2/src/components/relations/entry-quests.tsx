import type { ReactNode } from "react";
import { useEntryRelation } from "@/components/object-picker/entry-relations";
import { DisplayQuestNameBadge } from "./quest-badge.tsx";
import { QuestSelector } from "./quest-selector.tsx";

/** The note's todo-item badges in its order, each with a remove button that unlinks it. */
export function EntryQuestList({ entryId }: { entryId: string }) {
  const { linkedIds, unlink } = useEntryRelation("quest", entryId);
  return linkedIds.map((questId) => (
    <DisplayQuestNameBadge key={questId} questId={questId} onDelete={() => unlink(questId)} />
  ));
}

/** The todo-item picker under a note: choosing one unlinks it when linked and links it otherwise. */
export function EntryQuestSelector({ entryId, children }: { entryId: string; children: ReactNode }) {
  const { linkedIds, toggle } = useEntryRelation("quest", entryId);
  return (
    <QuestSelector selectedQuests={linkedIds} onSelect={toggle}>
      {children}
    </QuestSelector>
  );
}

import { Attachment, SundewWorkspace } from "@sundew/jazz-schema";
import { liveRecords } from "@sundew/shared-model";
import { co } from "jazz-tools";
import { useCoState } from "jazz-tools/react";
import type { ReactNode } from "react";
import { ObjectPicker } from "@/components/object-picker/object-picker";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { useWorkspaceActions } from "@/state/workspace-actions";
import { DisplayQuestNameBadgeOnList } from "./quest-badge.tsx";

export interface QuestSelectorProps {
  /** Called with a todo item's object id. */
  onSelect: (questId: string) => void;
  /** Object ids of the items that carry a check mark. */
  selectedQuests: readonly string[];
  /** The trigger. */
  children: ReactNode;
}

const HTML_TEXT_ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;" };

/** A stored document of one paragraph holding `text` literally. */
export function paragraphOf(text: string): string {
  return `<p>${text.replace(/[&<>]/g, (character) => HTML_TEXT_ESCAPES[character]!)}</p>`;
}

/** The todo-item picker: every item of the workspace, sub-items and completed ones included. */
export function QuestSelector({ onSelect, selectedQuests, children }: QuestSelectorProps) {
  const workspaceId = useCurrentWorkspaceId();
  const actions = useWorkspaceActions();
  const workspace = useCoState(SundewWorkspace, workspaceId, {
    resolve: { quests: { $each: { $onError: "catch" } } },
  });
  if (!workspace.$isLoaded || !actions) return null;
  const owner = workspace.$jazz.owner;
  return (
    <ObjectPicker
      rows={liveRecords(workspace.quests).map((quest) => ({
        id: quest.$jazz.id,
        keywords: [quest.name],
        badge: <DisplayQuestNameBadgeOnList questId={quest.$jazz.id} />,
      }))}
      selectedIds={selectedQuests}
      onSelect={onSelect}
      placeholder="Search or create Todo Item..."
      createLabel={(search) => `Create Todo Item "${search}"`}
      create={(text) =>
        actions.newQuest({
          content: co.richText().create(paragraphOf(text), owner),
          attachments: co.list(Attachment).create([], owner),
        })
      }
      createFailureMessage="Failed to create Todo item"
    >
      {children}
    </ObjectPicker>
  );
}

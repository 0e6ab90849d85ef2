import { SundewWorkspace } from "@sundew/jazz-schema";
import { useCoState } from "jazz-tools/react";
import { useState } from "react";
import { Button } from "@/components/ui/button";
import { ScrollArea } from "@/components/ui/scroll-area";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { NewQuest } from "./new-quest.tsx";
import { renderQuestContent } from "./quest-content.tsx";
import { QuestList, questIdsByCompletion } from "./quest-list.tsx";

/** The "Todo Items" tab: the new-item editor behind its toggle and the top-level items. */
export function NotesQuestsContainer() {
  const workspaceId = useCurrentWorkspaceId();
  const workspace = useCoState(SundewWorkspace, workspaceId, {
    resolve: { quests: { $each: { parentQuests: true, $onError: "catch" } } },
  });
  const [newItem, setNewItem] = useState(false);
  if (!workspace.$isLoaded) return <p>Loading...</p>;
  const topLevel = questIdsByCompletion(
    workspace.quests.filter((quest) => quest?.$isLoaded && quest.parentQuests.length === 0),
  );
  const empty = topLevel.uncompletedQuestIds.length + topLevel.completedQuestIds.length === 0;
  return (
    <div className="flex h-full flex-col gap-2">
      <div className="flex h-6 items-center justify-between">
        <h2 className="text-sm font-semibold">Todo Items</h2>
        <Button variant="outline" size="xs" onClick={() => setNewItem(!newItem)}>
          {newItem ? "Cancel" : "New Todo Item"}
        </Button>
      </div>
      {newItem && <NewQuest onCreate={() => setNewItem(false)} onCancel={() => setNewItem(false)} />}
      {empty ? (
        <p className="text-sm text-muted-foreground">No Todos yet</p>
      ) : (
        <ScrollArea className="flex-1">
          <QuestList {...topLevel} renderContent={renderQuestContent} />
        </ScrollArea>
      )}
    </div>
  );
}

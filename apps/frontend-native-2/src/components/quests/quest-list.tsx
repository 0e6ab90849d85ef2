import { Quest } from "@sundew/jazz-schema";
import { liveRecords } from "@sundew/shared-model";
import type { MaybeLoaded } from "jazz-tools";
import { ChevronDownIcon, ChevronRightIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import { useState, type ReactNode } from "react";
import { InlineNameField } from "@/components/object-picker/inline-name-field";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Checkbox } from "@/components/ui/checkbox";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from "@/components/ui/collapsible";
import { cn } from "@/lib/utils";

/** The ids of the live items, open ones and completed ones, each in list order. */
export function questIdsByCompletion(quests: Iterable<MaybeLoaded<Quest> | null | undefined>) {
  const live = liveRecords(quests);
  return {
    uncompletedQuestIds: live.filter((quest) => !quest.completed).map((quest) => quest.$jazz.id),
    completedQuestIds: live.filter((quest) => quest.completed).map((quest) => quest.$jazz.id),
  };
}

export interface QuestListProps {
  uncompletedQuestIds: readonly string[];
  completedQuestIds: readonly string[];
  /** What an expanded row shows: the item's content view, which lists its sub-items in turn. */
  renderContent: (questId: string) => ReactNode;
}

/** Open items, then the completed ones behind a show/hide button (hidden at first). */
export function QuestList({ uncompletedQuestIds, completedQuestIds, renderContent }: QuestListProps) {
  const [showCompleted, setShowCompleted] = useState(false);
  const count = completedQuestIds.length;
  return (
    <div className="flex flex-col gap-2">
      {uncompletedQuestIds.map((questId) => (
        <QuestOnList key={questId} questId={questId} renderContent={renderContent} />
      ))}
      {count > 0 && (
        <Button variant="ghost" size="xs" className="self-start" onClick={() => setShowCompleted(!showCompleted)}>
          {showCompleted ? `Hide Completed (${count})` : `Show Completed (${count})`}
        </Button>
      )}
      {showCompleted &&
        completedQuestIds.map((questId) => (
          <QuestOnList key={questId} questId={questId} renderContent={renderContent} />
        ))}
    </div>
  );
}

/** A todo item's card: checkbox, chevron and name; expanding it shows the item's content view. */
export function QuestOnList({ questId, renderContent }: { questId: string } & Pick<QuestListProps, "renderContent">) {
  const quest = useCoState(Quest, questId);
  const [open, setOpen] = useState(false);
  if (!quest.$isLoaded) return <p>Loading...</p>;
  return (
    <Card className="p-2">
      <Collapsible open={open} onOpenChange={setOpen}>
        {/* A click anywhere on the row expands it; the chevron is the button the keyboard reaches. */}
        <div className="flex cursor-pointer items-center gap-2" data-testid="quest-row" onClick={() => setOpen(!open)}>
          <Checkbox
            aria-label={`Completed: ${quest.name}`}
            checked={quest.completed}
            onClick={(event) => event.stopPropagation()}
            onCheckedChange={(checked) => quest.$jazz.set("completed", checked === true)}
          />
          <CollapsibleTrigger asChild>
            <Button
              variant="ghost"
              size="icon"
              className="size-5 shrink-0"
              aria-label={`Show the content of ${quest.name}`}
              onClick={(event) => event.stopPropagation()}
            >
              {open ? <ChevronDownIcon className="size-4" /> : <ChevronRightIcon className="size-4" />}
            </Button>
          </CollapsibleTrigger>
          <InlineNameField
            value={quest.name}
            onChange={(name) => quest.$jazz.set("name", name)}
            className={cn(quest.completed && "text-muted-foreground line-through")}
          />
        </div>
        <CollapsibleContent className="pt-2">{open && renderContent(questId)}</CollapsibleContent>
      </Collapsible>
    </Card>
  );
}

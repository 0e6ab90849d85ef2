import { Quest } from "@sundew/jazz-schema";
import { ListChecksIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import { ObjectBadge } from "@/components/object-picker/object-badge";
import { useWorkspaceNavigation } from "@/components/object-picker/workspace-search";
import { Checkbox } from "@/components/ui/checkbox";

const COMPLETED_NAME = "line-through text-muted-foreground";

export interface DisplayQuestNameBadgeProps {
  /** The todo item's object id. */
  questId: string;
  onDelete?: () => void;
}

/**
 * A todo item's badge: a checkbox bound to `completed` before the name (struck through when
 * completed); a click elsewhere opens the item's dialog. Nothing until the item has loaded.
 */
export function DisplayQuestNameBadge({ questId, onDelete }: DisplayQuestNameBadgeProps) {
  const quest = useCoState(Quest, questId);
  const { openObject } = useWorkspaceNavigation();
  if (!quest.$isLoaded) return null;
  return (
    <ObjectBadge
      icon={
        <Checkbox
          aria-label={`Completed: ${quest.name}`}
          checked={quest.completed}
          onClick={(event) => event.stopPropagation()}
          onCheckedChange={(checked) => quest.$jazz.set("completed", checked === true)}
          className="size-3"
        />
      }
      name={quest.name}
      nameClassName={quest.completed ? COMPLETED_NAME : undefined}
      onOpen={() => void openObject("questId", questId)}
      onDelete={onDelete}
    />
  );
}

/** A todo item's badge as a picker row shows it: a list-with-checks icon and the name. */
export function DisplayQuestNameBadgeOnList({ questId }: { questId: string }) {
  const quest = useCoState(Quest, questId);
  if (!quest.$isLoaded) return null;
  return (
    <ObjectBadge
      icon={<ListChecksIcon />}
      name={quest.name}
      nameClassName={quest.completed ? COMPLETED_NAME : undefined}
    />
  );
}

import { Quest } from "@sundew/jazz-schema";
import { ListChecksIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import { InlineNameField } from "@/components/object-picker/inline-name-field";
import { ObjectDialog } from "@/components/object-picker/object-dialog";
import { QuestContent } from "./quest-content.tsx";

/** The todo-item dialog, open while the search parameter `questId` is set. */
export function QuestDetailsDialog() {
  return (
    <ObjectDialog
      param="questId"
      description="Todo Item details"
      header={(questId) => <QuestDetailsDialogTitle questId={questId} />}
      body={(questId) => <QuestContent questId={questId} />}
    />
  );
}

/** "loading..." while the item loads, then the list-with-checks icon and the name field. */
export function QuestDetailsDialogTitle({ questId }: { questId: string }) {
  const quest = useCoState(Quest, questId);
  if (!quest.$isLoaded) return <span>loading...</span>;
  return (
    <>
      <ListChecksIcon className="size-5 shrink-0" />
      <InlineNameField value={quest.name} onChange={(name) => quest.$jazz.set("name", name)} />
    </>
  );
}

import { ObjectDeleteDialog } from "@/components/object-picker/object-delete-dialog";
import { useWorkspaceNavigation } from "@/components/object-picker/workspace-search";
import { useWorkspaceActions } from "@/state/workspace-actions";

/** "Delete Todo Item" and its confirmation; a finished delete removes `questId`. */
export function QuestDeleteDialog({ questId, name }: { questId: string; name: string }) {
  const actions = useWorkspaceActions();
  const { closeObject } = useWorkspaceNavigation();
  if (!actions) return null;
  return (
    <ObjectDeleteDialog
      buttonLabel="Delete Todo Item"
      sentence="This will permanently delete the Todo Item "
      name={name}
      onDelete={() => actions.deleteQuest({ questId })}
      onDeleted={() => void closeObject("questId")}
    />
  );
}

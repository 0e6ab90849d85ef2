import { Quest } from "@sundew/jazz-schema";
import type { Editor } from "@tiptap/core";
import { ChevronDownIcon, ChevronRightIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import { useRef, useState, type ReactNode } from "react";
import { RichTextEditor } from "@/components/editor/rich-text-editor";
import { NotePicker } from "@/components/object-picker/note-picker";
import { LinkedNoteCards, liveNoteIdsNewestFirst, SectionHeading } from "@/components/relations/object-details";
import { useWorkspaceNavigation, withoutParams } from "@/components/object-picker/workspace-search";
import { Button } from "@/components/ui/button";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from "@/components/ui/collapsible";
import { logError } from "@/logger";
import { useWorkspaceActions } from "@/state/workspace-actions";
import { NewQuest } from "./new-quest.tsx";
import { QuestDeleteDialog } from "./quest-delete-dialog.tsx";
import { QuestList, questIdsByCompletion } from "./quest-list.tsx";

/** A 1.5rem row: a heading and its buttons. */
function SectionRow({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <div className="flex h-6 items-center gap-2">
      <SectionHeading>{heading}</SectionHeading>
      {children}
    </div>
  );
}

/** A todo row's expanded view, for the lists of todo items. */
export function renderQuestContent(questId: string) {
  return <QuestContent questId={questId} />;
}

/** A todo item's text, sub-items, notes and danger zone (in an expanded row and in the dialog). */
export function QuestContent({ questId }: { questId: string }) {
  const actions = useWorkspaceActions();
  const quest = useCoState(Quest, questId, {
    resolve: {
      content: true,
      attachments: true,
      childQuests: { $each: { $onError: "catch" } },
      entries: { $each: { $onError: "catch" } },
    },
  });
  const { openNote } = useWorkspaceNavigation();
  const editorRef = useRef<Editor | null>(null);
  const [newSubItem, setNewSubItem] = useState(false);
  const [dangerZone, setDangerZone] = useState(false);
  if (!quest.$isLoaded || !actions) return <p>Loading...</p>;

  const subItems = questIdsByCompletion(quest.childQuests);
  const hasSubItems = subItems.uncompletedQuestIds.length + subItems.completedQuestIds.length > 0;
  const noteIds = liveNoteIdsNewestFirst(quest.entries);
  const linkedIds = quest.entries.flatMap((entry) => (entry ? [entry.$jazz.id] : []));

  const newNote = async () => {
    const note = actions.newNote();
    await actions.addQuestToEntry({ questId, entryId: note.$jazz.id });
    await openNote(note.$jazz.id, (previous) => withoutParams(previous, "questId"));
  };
  const toggleNote = (entryId: string) => {
    const change = linkedIds.includes(entryId)
      ? actions.removeQuestFromEntry({ questId, entryId })
      : actions.addQuestToEntry({ questId, entryId });
    change.catch(logError("Failed to change the notes of a todo item"));
  };

  return (
    <div className="flex flex-col gap-3">
      <div
        className="rounded-md border p-2 focus-within:border-primary"
        onClick={() => editorRef.current?.commands.focus()}
      >
        <RichTextEditor
          value={quest.content}
          label="Todo item text"
          uploadFile={actions.uploadFile({ cb: (attachment) => quest.attachments.$jazz.push(attachment) })}
          autofocus="end"
          editorRef={editorRef}
        />
      </div>

      <SectionRow heading="Sub Items">
        <Button variant="outline" size="xs" onClick={() => setNewSubItem(!newSubItem)}>
          {newSubItem ? "Cancel" : "New Sub Item"}
        </Button>
      </SectionRow>
      {newSubItem && (
        <NewQuest parentQuestId={questId} onCreate={() => setNewSubItem(false)} onCancel={() => setNewSubItem(false)} />
      )}
      {hasSubItems ? <QuestList {...subItems} renderContent={renderQuestContent} /> : <p className="text-sm text-muted-foreground">No Sub Items</p>}

      <SectionRow heading={`Notes (${noteIds.length})`}>
        <Button variant="outline" size="xs" onClick={() => void newNote().catch(logError("Failed to add a new note"))}>
          New note
        </Button>
        <NotePicker selectedNotes={linkedIds} onSelect={toggleNote}>
          <Button variant="outline" size="xs">
            Select note
          </Button>
        </NotePicker>
      </SectionRow>
      <LinkedNoteCards entryIds={noteIds} param="questId" />

      <Collapsible open={dangerZone} onOpenChange={setDangerZone}>
        <CollapsibleTrigger className="flex items-center gap-1">
          {dangerZone ? <ChevronDownIcon className="size-4" /> : <ChevronRightIcon className="size-4" />}
          <SectionHeading>Danger zone</SectionHeading>
        </CollapsibleTrigger>
        <CollapsibleContent className="pt-2">
          <QuestDeleteDialog questId={questId} name={quest.name} />
        </CollapsibleContent>
      </Collapsible>
    </div>
  );
}

import type { Editor } from "@tiptap/core";
import type { RefObject } from "react";
import { EntryDetailsContainer, EntryTextEditor } from "@/components/note-container";
import { noteEditorCreated } from "@/state/open-note-first";

const ignoreKeys = () => {};

/** The note panel: the note's editor filling the height, its relations below. */
export function NoteEditor({ entryId, editorRef }: { entryId: string; editorRef: RefObject<Editor | null> }) {
  return (
    <div className="flex h-full flex-col px-4" data-testid="note-panel">
      <div className="min-h-0 flex-1">
        <EntryTextEditor
          entryId={entryId}
          placeholder="Write anything..."
          autofocus={null}
          onKeydown={ignoreKeys}
          editorRef={editorRef}
          onEditorCreated={noteEditorCreated}
        />
      </div>
      <EntryDetailsContainer entryId={entryId} />
    </div>
  );
}

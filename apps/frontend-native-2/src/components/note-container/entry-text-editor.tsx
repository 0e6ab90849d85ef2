import { useQuery } from "@tanstack/react-query";
import { Entry, SundewAccount, type SdAttachment } from "@sundew/jazz-schema";
import type { UploadFunction } from "@sundew/shared-model";
import type { Editor, FocusPosition } from "@tiptap/core";
import { useAccount, useCoState } from "jazz-tools/react";
import type { KeyboardEventHandler, RefObject } from "react";
import { CoRichTextEditor } from "@/components/editor";
import { ScrollArea } from "@/components/ui/scroll-area";
import { useCoreAppNavActions } from "@/hotkeys/use-core-app-nav-actions";
import { cn } from "@/lib/utils";
import { useLoadWorkspaceActions, useWorkspaceActions } from "@/state/workspace-actions";
import { EntrySettingsDropdown } from "./entry-settings-dropdown";
import { markStart } from "@/lib/start-marks";

export interface EntryTextEditorProps {
  entryId: string;
  placeholder: string;
  /** Key handler of the whole container. */
  onKeydown: KeyboardEventHandler<HTMLDivElement>;
  /** Where the editor focuses on creation; null for nowhere. */
  autofocus: FocusPosition | null;
  editorRef?: RefObject<Editor | null>;
  className?: string;
  /** Told once the note's editor exists. */
  onEditorCreated?: () => void;
}

/** The note's editor with its settings menu; uploads become the note's attachments. */
export function EntryTextEditor({ entryId, placeholder, onKeydown, autofocus, editorRef, className, onEditorCreated }: EntryTextEditorProps) {
  const me = useAccount(SundewAccount);
  const actions = useWorkspaceActions();
  const loadActions = useLoadWorkspaceActions();
  const { focusNote } = useCoreAppNavActions();
  const note = useCoState(Entry, entryId, { resolve: { attachments: true } });
  const textId = useQuery({
    queryKey: ["entry-text-editor-text-id", entryId],
    enabled: me.$isLoaded,
    throwOnError: true,
    queryFn: async () => {
      if (!me.$isLoaded) throw new Error("User not logged in");
      const loaded = await Entry.load(entryId, { loadAs: me, resolve: { text: true } });
      if (!loaded.$isLoaded) throw new Error("Entry not found");
      return loaded.text.$jazz.id;
    },
  });

  markStart("entry-editor");
  if (!textId.data || !note.$isLoaded) {
    return <div className="p-2 text-sm text-muted-foreground">Loading note...</div>;
  }
  // The editor does not wait for the workspace's actions (they load once it exists); a file dropped before
  // they have loaded waits for them.
  const cb = (attachment: SdAttachment) => note.attachments.$jazz.push(attachment);
  const upload: UploadFunction = actions
    ? actions.uploadFile({ cb })
    : async (file, onProgress) => (await loadActions()).uploadFile({ cb })(file, onProgress);
  return (
    // Not a text box itself: the editor inside is the one text box, and the settings button sits beside it.
    <div
      className={cn("flex h-full flex-col outline-none", className)}
      onClick={focusNote}
      onKeyDown={onKeydown}
    >
      <div className="flex h-8 shrink-0 items-center justify-end">
        <EntrySettingsDropdown entryId={entryId} />
      </div>
      <ScrollArea className="min-h-0 flex-1">
        <CoRichTextEditor
          key={entryId}
          textId={textId.data}
          uploadFile={upload}
          placeholder={placeholder}
          label="Note text"
          {...(autofocus !== null ? { autofocus } : {})}
          {...(editorRef ? { editorRef } : {})}
          {...(onEditorCreated ? { onCreated: onEditorCreated } : {})}
        />
      </ScrollArea>
    </div>
  );
}

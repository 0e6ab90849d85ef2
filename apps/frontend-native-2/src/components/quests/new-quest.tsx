import { Attachment, SundewWorkspace, type SdAttachment } from "@sundew/jazz-schema";
import { serializeStoredHtml } from "@sundew/shared-tiptap";
import { shortcutMatchesKeyboardEvent } from "@sundew/utils";
import type { Editor } from "@tiptap/core";
import { co } from "jazz-tools";
import { useCoState } from "jazz-tools/react";
import { useRef, type KeyboardEvent } from "react";
import { osType } from "@/auth/shell-bridge";
import { ShortcutStringDisplay } from "@/components/shortcut-display";
import { Button } from "@/components/ui/button";
import { reportErrorToUser } from "@/logger";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { useWorkspaceActions } from "@/state/workspace-actions";
import { PendingTextEditor } from "./pending-text-editor.tsx";

const CREATE_SHORTCUT = "cmdorctrl+enter";
const CANCEL_SHORTCUT = "esc";

export interface NewQuestProps {
  /** The item the new one becomes a sub-item of. */
  parentQuestId?: string;
  onCreate: (questId: string) => void;
  onCancel: () => void;
}

/**
 * The editor of a new todo item. Its text and uploads stay in the page until "Create"; only
 * then are the item's rich text and attachment list stored, so a cancelled item leaves no
 * records behind.
 */
export function NewQuest({ parentQuestId, onCreate, onCancel }: NewQuestProps) {
  const workspaceId = useCurrentWorkspaceId();
  const actions = useWorkspaceActions();
  const workspace = useCoState(SundewWorkspace, workspaceId);
  const editorRef = useRef<Editor | null>(null);
  const pendingAttachments = useRef<SdAttachment[]>([]);
  if (!workspace.$isLoaded || !actions) return null;
  const owner = workspace.$jazz.owner;
  const matches = shortcutMatchesKeyboardEvent(osType() ?? "linux");

  const reset = () => {
    editorRef.current?.commands.clearContent();
    pendingAttachments.current = [];
  };

  const create = async () => {
    const editor = editorRef.current;
    if (!editor) return;
    try {
      const questId = await actions.newQuest({
        content: co.richText().create(serializeStoredHtml(editor.state.doc), owner),
        attachments: co.list(Attachment).create(pendingAttachments.current, owner),
        parentQuestId: parentQuestId ?? null,
      });
      reset();
      onCreate(questId);
    } catch (error) {
      reportErrorToUser("Failed to create Todo Item")(error);
    }
  };

  const cancel = () => {
    reset();
    onCancel();
  };

  // Seen before the editor's own key handling, so Enter with the modifier splits no paragraph.
  const onKeyDownCapture = (event: KeyboardEvent) => {
    if (matches(CREATE_SHORTCUT)(event)) {
      event.preventDefault();
      event.stopPropagation();
      void create();
    } else if (matches(CANCEL_SHORTCUT)(event)) {
      event.preventDefault();
      event.stopPropagation();
      cancel();
    }
  };

  return (
    <div
      className="flex flex-col gap-2 rounded-md border p-2 pb-4 focus-within:border-primary"
      onKeyDownCapture={onKeyDownCapture}
      onClick={() => editorRef.current?.commands.focus()}
    >
      <PendingTextEditor
        editorRef={editorRef}
        placeholder="I need to..."
        uploadFile={actions.uploadFile({ cb: (attachment) => pendingAttachments.current.push(attachment) })}
      />
      <div className="flex items-center justify-end gap-2">
        <Button size="xs" onClick={() => void create()}>
          Create
        </Button>
        <ShortcutStringDisplay shortcutStr={CREATE_SHORTCUT} />
      </div>
    </div>
  );
}

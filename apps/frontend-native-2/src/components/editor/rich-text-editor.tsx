import { getRichEditorExtensions, Placeholder, type UploadFile } from "@sundew/shared-tiptap";
import type { AnyExtension, Editor, FocusPosition } from "@tiptap/core";
import { EditorContent, useEditor } from "@tiptap/react";
import type { CoRichText } from "jazz-tools";
import { useEffect, useRef, type RefObject } from "react";
import { logger } from "@/logger";
import { DisplyFile } from "./display-file.tsx";
import { JazzSyncExtension } from "./jazz-sync-extension.ts";
import { editorLinkOptions } from "./link-renderer.tsx";
import { ReadOnlyGuard } from "./read-only-guard.ts";
import { useRefocusOnWindowFocus } from "./use-refocus-on-window-focus.ts";
import "./rich-text-editor.css";
import { markStart } from "@/lib/start-marks";

export interface RichTextEditorProps {
  /** The value edited; its text is the stored HTML. */
  value: CoRichText;
  /** Creates the attachment record for a file chosen or pasted here; resolves to its identifier. */
  uploadFile: UploadFile;
  /** Shown in an empty editor; none when absent or empty. */
  placeholder?: string;
  /** Extra classes of the editable area. */
  className?: string;
  /** The editable area's accessible name (every editor of the program gives one). */
  label?: string;
  /** Where to focus on creation; also refocuses whenever the window gains focus. */
  autofocus?: FocusPosition;
  /** Receives the editor once it exists; cleared when the component goes away. */
  editorRef?: RefObject<Editor | null>;
  /** No typing, pasting or checkbox changes, and no writes to the value. */
  readonly?: boolean;
  /** Told once the editor exists. */
  onCreated?: () => void;
}

const EDITABLE_CLASSES = "prose-sm dark:prose-invert h-full w-full focus:outline-none break-words";

/** What names the editable area for screen readers: a multi-line text box with this name. */
export function editableNameAttributes(label: string): Record<string, string> {
  return { role: "textbox", "aria-multiline": "true", "aria-label": label };
}

/** The rich-text editor bound to one synchronised value. */
export function RichTextEditor({
  value,
  uploadFile,
  placeholder,
  className,
  label,
  autofocus,
  editorRef,
  readonly = false,
  onCreated,
}: RichTextEditorProps) {
  // Callbacks and flags read through refs, so new props don't rebuild the editor.
  const upload = useRef(uploadFile);
  upload.current = uploadFile;
  const isReadonly = useRef(readonly);
  isReadonly.current = readonly;
  const created = useRef(onCreated);
  created.current = onCreated;

  const editor = useEditor(
    {
      extensions: editorExtensions({
        value,
        uploadFile: (file) => upload.current(file),
        placeholder,
        isReadonly: () => isReadonly.current,
        canWrite: () => mayWrite(value),
      }),
      editable: !readonly,
      ...(autofocus !== undefined ? { autofocus } : {}),
      editorProps: {
        attributes: {
          class: className ? `${EDITABLE_CLASSES} ${className}` : EDITABLE_CLASSES,
          ...(label !== undefined ? editableNameAttributes(label) : {}),
        },
      },
    },
    // Snapshots of the same value come and go; only another value needs another editor.
    [value.$jazz.id],
  );

  useEffect(() => {
    if (editor && editor.isEditable === readonly) editor.setEditable(!readonly);
  }, [editor, readonly]);

  useRefocusOnWindowFocus(editor, autofocus, editorRef);

  useEffect(() => {
    if (!editor) return;
    markStart("editor-created");
    created.current?.();
  }, [editor]);

  return <EditorContent editor={editor} className="sundew-rich-text h-full w-full" />;
}

/** Whether the account the value was loaded as may write it (its group's role, asked afresh each time). */
function mayWrite(value: CoRichText): boolean {
  const account = value.$jazz.loadedAs;
  return "canWrite" in account && account.canWrite(value);
}

interface EditorExtensionOptions {
  value: CoRichText;
  uploadFile: UploadFile;
  placeholder: string | undefined;
  isReadonly: () => boolean;
  canWrite: () => boolean;
}

function editorExtensions({ value, uploadFile, placeholder, isReadonly, canWrite }: EditorExtensionOptions): AnyExtension[] {
  return [
    ...getRichEditorExtensions({
      fileUpload: {
        uploadFile,
        fileDisplay: DisplyFile,
        onFileUploadKey: () => logger().debug("File upload key pressed"),
      },
      link: editorLinkOptions(canWrite),
    }),
    ...(placeholder ? [Placeholder.configure({ placeholder })] : []),
    ReadOnlyGuard.configure({ isReadonly, canWrite }),
    JazzSyncExtension.configure({ coRichText: value }),
  ];
}

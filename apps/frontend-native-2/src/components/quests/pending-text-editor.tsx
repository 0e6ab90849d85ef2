import { getRichEditorExtensions, Placeholder, type UploadFile } from "@sundew/shared-tiptap";
import type { Editor } from "@tiptap/core";
import { EditorContent, useEditor } from "@tiptap/react";
import { useEffect, useRef, type RefObject } from "react";
import { DisplyFile } from "@/components/editor/display-file";
import { editorLinkOptions } from "@/components/editor/link-renderer";
import { editableNameAttributes } from "@/components/editor/rich-text-editor";
import { logger } from "@/logger";

export interface PendingTextEditorProps {
  uploadFile: UploadFile;
  placeholder: string;
  /** Receives the editor, whose document the caller reads when it creates the item. */
  editorRef: RefObject<Editor | null>;
}

const EDITABLE_CLASSES = "prose-sm dark:prose-invert h-full w-full focus:outline-none break-words";

/**
 * An editor of the rich-text schema whose document stays in the page: the text of an item
 * not created yet, so nothing is stored until the item is.
 */
export function PendingTextEditor({ uploadFile, placeholder, editorRef }: PendingTextEditorProps) {
  const upload = useRef(uploadFile);
  upload.current = uploadFile;
  const editor = useEditor({
    extensions: [
      ...getRichEditorExtensions({
        fileUpload: {
          uploadFile: (file) => upload.current(file),
          fileDisplay: DisplyFile,
          onFileUploadKey: () => logger().debug("File upload key pressed"),
        },
        link: editorLinkOptions(),
      }),
      Placeholder.configure({ placeholder }),
    ],
    autofocus: "end",
    editorProps: { attributes: { class: EDITABLE_CLASSES, ...editableNameAttributes("New todo item text") } },
  });
  useEffect(() => {
    editorRef.current = editor;
    return () => {
      editorRef.current = null;
    };
  }, [editor, editorRef]);
  return <EditorContent editor={editor} className="sundew-rich-text h-full w-full" />;
}

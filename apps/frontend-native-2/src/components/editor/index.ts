export { RichTextEditor, type RichTextEditorProps } from "./rich-text-editor.tsx";
export { CoRichTextEditor, type CoRichTextEditorProps } from "./co-rich-text-editor.tsx";

import { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { afterEach } from "vitest";
import type { DetectLanguage } from "../src/paste/format-paste-plugin.ts";
import { SundewPasteExtension } from "../src/paste/sundew-paste-extension.ts";
import { getRichEditorExtensions, type RichEditorOptions } from "../src/rich-editor-extensions.ts";
import { parseStoredHtml, serializeStoredHtml } from "../src/stored-html.ts";

const editors: Editor[] = [];

afterEach(() => {
  for (const editor of editors.splice(0)) editor.destroy();
});

/** Options with inert callbacks; a test overrides what it watches. */
export function testOptions(overrides: Partial<RichEditorOptions["fileUpload"]> = {}): RichEditorOptions {
  return {
    fileUpload: {
      uploadFile: () => Promise.resolve("co_zFile"),
      fileDisplay: () => null,
      onFileUploadKey: () => {},
      ...overrides,
    },
    link: { linkRenderer: () => null },
  };
}

/**
 * A headless editor with the rich-text schema on a detached element, loaded
 * from a stored value; `detectLanguage` stands in for the code classifier.
 */
export function createTestEditor(
  storedHtml = "",
  options: RichEditorOptions = testOptions(),
  detectLanguage: DetectLanguage = () => Promise.resolve(null),
): Editor {
  const extensions = getRichEditorExtensions(options).map((extension) =>
    extension.name === SundewPasteExtension.name ? SundewPasteExtension.configure({ detectLanguage }) : extension,
  );
  const editor = new Editor({ element: document.createElement("div"), extensions });
  editors.push(editor);
  const doc = parseStoredHtml(storedHtml, editor.schema);
  editor.view.dispatch(editor.state.tr.replaceWith(0, editor.state.doc.content.size, doc.content));
  return editor;
}

/** The editor's document in its stored form. */
export function storedHtmlOf(editor: Editor): string {
  return serializeStoredHtml(editor.state.doc);
}

/**
 * Types text the way the keyboard does: each character goes through the
 * editor's text-input handlers (input rules) before it is inserted.
 */
export function typeText(editor: Editor, text: string) {
  const { view } = editor;
  for (const character of text) {
    const { from, to } = view.state.selection;
    const insert = () => view.state.tr.insertText(character, from, to);
    const handled = view.someProp("handleTextInput", (handler) => handler(view, from, to, character, insert));
    if (!handled) view.dispatch(insert());
  }
}

/** Puts the caret at the end of the document's last text block. */
export function moveCaretToEnd(editor: Editor) {
  const { state, view } = editor;
  view.dispatch(state.tr.setSelection(TextSelection.atEnd(state.doc)));
}

import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { act, render } from "@testing-library/react";
import { co, Group, type Account, type CoRichText } from "jazz-tools";
import { createJazzTestAccount, JazzTestProvider, setupJazzTestSync } from "jazz-tools/react/testing";
import type { ReactNode } from "react";
import { RichTextEditor, type RichTextEditorProps } from "./rich-text-editor.tsx";

/** A fresh in-process sync server, one signed-in account and a second device of another account. */
export async function twoDevices(): Promise<{ me: Account; other: Account; group: Group }> {
  await setupJazzTestSync();
  const me = await createJazzTestAccount({ isCurrentActiveAccount: true });
  const other = await createJazzTestAccount();
  const created = Group.create({ owner: me });
  created.addMember(other, "writer");
  // Values owned by the group can name it once its members are loaded.
  const group = await Group.load(created.$jazz.id, { loadAs: me });
  if (!group.$isLoaded) throw new Error("The shared group did not load");
  return { me, other, group };
}

/** A rich-text value holding `html`, owned by `owner`. */
export function richText(html: string, owner: Account | Group): CoRichText {
  return co.richText().create(html, owner);
}

/** Renders the editor with the providers the app gives it; resolves once the editor exists. */
export async function renderEditor(
  props: Partial<RichTextEditorProps> & Pick<RichTextEditorProps, "value">,
  account?: Account,
): Promise<{ editor: Editor; unmount: () => void; rerender: (next: Partial<RichTextEditorProps>) => void }> {
  const editorRef = props.editorRef ?? { current: null };
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const wrap = (content: ReactNode) => (
    <JazzTestProvider account={account}>
      <QueryClientProvider client={queryClient}>{content}</QueryClientProvider>
    </JazzTestProvider>
  );
  const allProps = { uploadFile: () => Promise.resolve("co_zFile"), editorRef, ...props };
  const result = render(wrap(<RichTextEditor {...allProps} />));
  await act(async () => {});
  if (!editorRef.current) throw new Error("The editor was not created");
  return {
    editor: editorRef.current,
    unmount: result.unmount,
    rerender: (next) => result.rerender(wrap(<RichTextEditor {...allProps} {...next} />)),
  };
}

/** Renders one editor per value side by side under one query cache, as two notes open at once are. */
export async function renderEditors(values: CoRichText[]): Promise<void> {
  const queryClient = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <JazzTestProvider>
      <QueryClientProvider client={queryClient}>
        {values.map((value) => (
          <RichTextEditor key={value.$jazz.id} value={value} uploadFile={() => Promise.resolve("co_zFile")} />
        ))}
      </QueryClientProvider>
    </JazzTestProvider>,
  );
  await act(async () => {});
}

/** Puts the caret before the `occurrence`-th (0-based) appearance of `text` in the document. */
export function caretBefore(editor: Editor, text: string, occurrence = 0): number {
  let found = -1;
  let seen = 0;
  editor.state.doc.descendants((node, pos) => {
    if (found >= 0 || !node.isText) return found < 0;
    let index = node.text!.indexOf(text);
    while (index >= 0) {
      if (seen === occurrence) {
        found = pos + index;
        return false;
      }
      seen += 1;
      index = node.text!.indexOf(text, index + 1);
    }
    return true;
  });
  if (found < 0) throw new Error(`"${text}" is not in the document`);
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, found)));
  return found;
}

/** Types `text` at the caret the way a keypress does (through the text-input handlers). */
export function typeAtCaret(editor: Editor, text: string): void {
  const { view } = editor;
  for (const character of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp("handleTextInput", (handler) =>
      handler(view, from, to, character, () => view.state.tr.insertText(character, from, to)),
    );
    if (!handled) view.dispatch(view.state.tr.insertText(character, from, to));
  }
}

/** Presses a key chord on the editable area ("Mod" is Ctrl here). */
export function pressKey(editor: Editor, key: string, modifiers: { mod?: boolean; shift?: boolean; alt?: boolean } = {}) {
  const event = new KeyboardEvent("keydown", {
    key,
    ctrlKey: modifiers.mod ?? false,
    shiftKey: modifiers.shift ?? false,
    altKey: modifiers.alt ?? false,
    bubbles: true,
    cancelable: true,
  });
  editor.view.dom.dispatchEvent(event);
}

/** The opaque identifiers of the value's characters, in order. */
export function characterIds(value: CoRichText): string[] {
  return value.$jazz.raw.entries().map(({ opID }) => `${opID.sessionID}:${opID.txIndex}:${opID.changeIdx}`);
}

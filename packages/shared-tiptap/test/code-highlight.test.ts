import { EditorState } from "@tiptap/pm/state";
import { common, createLowlight } from "lowlight";
import { codeHighlightPlugin, codeHighlightPluginKey } from "../src/code/code-highlight-plugin.ts";
import { getRichTextSchema, parseStoredHtml, serializeStoredHtml } from "../src/stored-html.ts";
import { createTestEditor, storedHtmlOf } from "./editor-fixture.ts";

const PYTHON = "def greet(name):\n    return 'hi ' + name";

describe("code blocks are highlighted for display only", () => {
  test.each([
    ["a grammar name", "python"],
    ["a grammar alias", "py"],
    ["no language (automatic detection)", null],
    ["a label that is no grammar (automatic detection)", "not-a-grammar"],
  ])("with %s", (_name, language) => {
    const stored = `<pre><code${language ? ` class="language-${language}"` : ""}>${PYTHON}</code></pre>`;
    const editor = createTestEditor(stored);
    const highlighted = Array.from(editor.view.dom.querySelectorAll("pre [class^='hljs-']"));
    expect(highlighted.length).toBeGreaterThan(0);
    expect(storedHtmlOf(editor)).toBe(stored);
    expect(storedHtmlOf(editor)).not.toContain("hljs");
  });

  test("a grammar's own highlighting marks the keyword", () => {
    const editor = createTestEditor(`<pre><code class="language-py">${PYTHON}</code></pre>`);
    const keywords = Array.from(editor.view.dom.querySelectorAll("pre .hljs-keyword")).map((element) => element.textContent);
    expect(keywords).toEqual(["def", "return"]);
  });
});

describe("highlighting is kept per code block", () => {
  const NOTE = `<pre><code class="language-py">${PYTHON}</code></pre><p>between</p><pre><code>const x = 1;</code></pre>`;

  /** A lowlight instance that counts the texts it highlights. */
  function countingLowlight() {
    const real = createLowlight(common);
    const highlighted: string[] = [];
    const counting = {
      ...real,
      highlight: (language: string, text: string) => (highlighted.push(text), real.highlight(language, text)),
      highlightAuto: (text: string) => (highlighted.push(text), real.highlightAuto(text)),
    } as typeof real;
    return { lowlight: counting, highlighted };
  }

  function stateWith(html: string, lowlight: ReturnType<typeof createLowlight>) {
    const schema = getRichTextSchema();
    return EditorState.create({ schema, doc: parseStoredHtml(html, schema), plugins: [codeHighlightPlugin(lowlight)] });
  }

  /** The decorations as (from, to, class) triples, in order. */
  function decorationsOf(state: EditorState) {
    return codeHighlightPluginKey
      .getState(state)!
      .find()
      .map((decoration) => [decoration.from, decoration.to, (decoration as unknown as { type: { attrs: { class: string } } }).type.attrs.class]);
  }

  test.each([
    ["typing in one code block highlights that block again, not the other", (state: EditorState) => state.tr.insertText(" ", 4), 1],
    ["typing in a paragraph highlights nothing again", (state: EditorState) => state.tr.insertText("!", state.doc.child(0).nodeSize + 3), 0],
    ["removing the paragraph between highlights nothing again", (state: EditorState) => state.tr.delete(state.doc.child(0).nodeSize, state.doc.child(0).nodeSize + state.doc.child(1).nodeSize), 0],
    ["changing a block's language highlights that block again", (state: EditorState) => state.tr.setNodeMarkup(0, undefined, { language: "js" }), 1],
    ["removing the first code block highlights nothing again", (state: EditorState) => state.tr.delete(0, state.doc.child(0).nodeSize), 0],
    [
      "a code block added at the end is highlighted, the others are not",
      (state: EditorState) => state.tr.insert(state.doc.content.size, state.schema.nodes.codeBlock!.create(null, state.schema.text("let y = 2;"))),
      1,
    ],
  ])("%s, and the decorations are those of a fresh highlighting", (_name, edit, again) => {
    const { lowlight, highlighted } = countingLowlight();
    const state = stateWith(NOTE, lowlight);
    expect(highlighted).toHaveLength(2);
    const next = state.apply(edit(state));
    expect(highlighted).toHaveLength(2 + again);
    expect(decorationsOf(next)).toEqual(decorationsOf(stateWith(serializeStoredHtml(next.doc), createLowlight(common))));
  });

  test("the editor carries one highlighting plugin, not the library's as well", () => {
    const editor = createTestEditor(NOTE);
    const keys = editor.state.plugins.map((plugin) => (plugin as unknown as { key: string }).key);
    expect(keys.filter((key) => key.startsWith("lowlight$"))).toEqual([]);
    expect(keys.filter((key) => key.startsWith("codeHighlight$"))).toHaveLength(1);
  });
});

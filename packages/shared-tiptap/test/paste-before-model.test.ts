// The editor's own classifier hook, with the detector's real loading logic over a slow stand-in model:
// a paste that comes before the application has started the model's loading still gets its language.
import { Editor } from "@tiptap/core";
import { getRichEditorExtensions } from "../src/rich-editor-extensions.ts";
import { storedHtmlOf, testOptions } from "./editor-fixture.ts";

const model = vi.hoisted(() => ({ loads: 0, release: (): void => {} }));

vi.mock("@sundew/detect-programming-language", async () => {
  const { createLanguageDetector } = await import("../../detect-programming-language/src/detector.ts");
  const { LANGUAGE_LABELS } = await import("../../detect-programming-language/src/constants.ts");
  const scores = new Float32Array(LANGUAGE_LABELS.length).fill(0.001);
  scores[LANGUAGE_LABELS.indexOf("py")] = 0.9;
  return createLanguageDetector(() => {
    model.loads += 1;
    return new Promise((resolve) => {
      model.release = () => resolve({ score: async () => ({ scores, labels: LANGUAGE_LABELS }) });
    });
  });
});

const CODE = "def greet(name):\n    return 'hi ' + name\n";

function pasteText(editor: Editor, text: string) {
  editor.view.pasteText(text, {
    clipboardData: { getData: (type: string) => (type === "text/plain" ? text : ""), files: [] },
    preventDefault: () => {},
  } as unknown as ClipboardEvent);
}

test("a paste before the model is loaded starts the loading and becomes a code block once it is done", async () => {
  const editor = new Editor({ element: document.createElement("div"), extensions: getRichEditorExtensions(testOptions()) });
  try {
    pasteText(editor, CODE);
    await vi.waitFor(() => expect(model.loads).toBe(1));
    expect(storedHtmlOf(editor)).not.toContain("<pre>");
    model.release();
    await vi.waitFor(() => expect(storedHtmlOf(editor)).toBe(`<pre><code class="language-py">${CODE}</code></pre>`));
  } finally {
    editor.destroy();
  }
});

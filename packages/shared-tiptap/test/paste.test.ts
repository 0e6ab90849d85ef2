import type { Editor } from "@tiptap/core";
import type { DetectLanguage } from "../src/paste/format-paste-plugin.ts";
import { captureLogs, levelsAndMessages } from "./capture-logs.ts";
import { createTestEditor, moveCaretToEnd, storedHtmlOf, testOptions, typeText } from "./editor-fixture.ts";

const logs = captureLogs();

/** A classifier whose answers the test gives, one per call, in call order. */
function controlledDetector() {
  const calls: { text: string; answer: (result: { language: string; confidence: number } | null) => void; fail: (error: Error) => void }[] = [];
  const detectLanguage: DetectLanguage = (text) =>
    new Promise((resolve, reject) => {
      calls.push({ text, answer: resolve, fail: reject });
    });
  return { detectLanguage, calls };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function clipboard(flavours: { text?: string; html?: string; files?: File[] }) {
  return {
    clipboardData: {
      getData: (type: string) => (type === "text/plain" ? (flavours.text ?? "") : type === "text/html" ? (flavours.html ?? "") : ""),
      files: flavours.files ?? [],
    },
    preventDefault: () => {},
  } as unknown as ClipboardEvent;
}

function pasteText(editor: Editor, text: string) {
  editor.view.pasteText(text, clipboard({ text }));
}

const CODE = "def greet(name):\r\n    return 'hi ' + name\r\rprint(greet('ann'))";
const CODE_LF = "def greet(name):\n    return 'hi ' + name\n\nprint(greet('ann'))";

describe("pasted source code becomes a code block", () => {
  test("the plain text is replaced by a code block with the label and normalised line ends", async () => {
    const detector = controlledDetector();
    const editor = createTestEditor("<p>before</p><p></p>", testOptions(), detector.detectLanguage);
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    pasteText(editor, CODE);
    expect(detector.calls.map((call) => call.text)).toEqual([CODE]);
    expect(storedHtmlOf(editor)).not.toContain("<pre>");

    detector.calls[0].answer({ language: "py", confidence: 0.9 });
    await flush();
    expect(storedHtmlOf(editor)).toBe(`<p>before</p><pre><code class="language-py">${CODE_LF}</code></pre>`);
    expect(levelsAndMessages(logs)).toContainEqual(["debug", "Programming language detected"]);
    const record = logs.find((entry) => entry.level === "debug")!;
    expect(record.properties).toMatchObject({ language: "py", confidence: 0.9, textLength: CODE.length });
  });

  test("pasted HTML goes in without inline styles, then the plain text replaces it", async () => {
    const detector = controlledDetector();
    const editor = createTestEditor("<p></p>", testOptions(), detector.detectLanguage);
    const html = '<p><span style="font-weight: bold">const</span> <b style="color: red">x</b> = 1;</p>';
    editor.view.pasteHTML(html, clipboard({ text: "const x = 1; // twenty chars", html }));
    expect(storedHtmlOf(editor)).toBe("<p>const <strong>x</strong> = 1;</p>");

    detector.calls[0].answer({ language: "ts", confidence: 0.8 });
    await flush();
    expect(storedHtmlOf(editor)).toBe('<pre><code class="language-ts">const x = 1; // twenty chars</code></pre>');
  });

  test.each([
    ["no language is found", (call: { answer: (r: null) => void }) => call.answer(null), ["debug", "No programming language detected"]],
    ["the classifier fails", (call: { fail: (e: Error) => void }) => call.fail(new Error("model broke")), ["error", "Failed to detect programming language"]],
  ] as const)("when %s the paste stays as pasted", async (_name, settle, record) => {
    const detector = controlledDetector();
    const editor = createTestEditor("<p></p>", testOptions(), detector.detectLanguage);
    pasteText(editor, "just some words that are prose");
    settle(detector.calls[0] as never);
    await flush();
    expect(storedHtmlOf(editor)).toBe("<p>just some words that are prose</p>");
    expect(levelsAndMessages(logs)).toContainEqual(record);
  });

  test("a late result for the first of two pastes changes nothing; the second converts", async () => {
    const detector = controlledDetector();
    const editor = createTestEditor("<p></p>", testOptions(), detector.detectLanguage);
    pasteText(editor, "first paste");
    editor.commands.splitBlock();
    pasteText(editor, "second paste");
    detector.calls[0].answer({ language: "js", confidence: 0.9 });
    await flush();
    expect(storedHtmlOf(editor)).toBe("<p>first paste</p><p>second paste</p>");

    detector.calls[1].answer({ language: "rb", confidence: 0.9 });
    await flush();
    expect(storedHtmlOf(editor)).toBe('<p>first paste</p><pre><code class="language-rb">second paste</code></pre>');
  });

  test("code pasted inside a code block stays text of that block", async () => {
    const detector = controlledDetector();
    const editor = createTestEditor("<pre><code>x = 1</code></pre>", testOptions(), detector.detectLanguage);
    moveCaretToEnd(editor);
    pasteText(editor, `\n${CODE}`);
    detector.calls[0].answer({ language: "py", confidence: 0.9 });
    await flush();
    expect(storedHtmlOf(editor)).toBe(`<pre><code>x = 1\n${CODE_LF}</code></pre>`);
  });

  test("text typed before the paste moves the range along", async () => {
    const detector = controlledDetector();
    const editor = createTestEditor("<p>start</p><p></p>", testOptions(), detector.detectLanguage);
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    pasteText(editor, "x = 1");
    editor.commands.setTextSelection(1);
    typeText(editor, "AB");
    detector.calls[0].answer({ language: "py", confidence: 0.9 });
    await flush();
    expect(storedHtmlOf(editor)).toBe('<p>ABstart</p><pre><code class="language-py">x = 1</code></pre>');
  });

  test("a file paste with a text flavour uploads the file and converts nothing", async () => {
    const detector = controlledDetector();
    const uploads: File[] = [];
    const options = testOptions({ uploadFile: (file) => (uploads.push(file), Promise.resolve("co_zImage")) });
    const editor = createTestEditor("<p></p>", options, detector.detectLanguage);
    const event = clipboard({ text: "image.png as text", files: [new File(["png"], "image.png", { type: "image/png" })] });
    const handled = editor.view.someProp("handlePaste", (handler) => handler(editor.view, event, editor.state.doc.slice(0, 0)));
    expect(handled).toBe(true);
    detector.calls[0].answer({ language: "py", confidence: 0.9 });
    await flush();
    expect(uploads.map((file) => file.name)).toEqual(["image.png"]);
    expect(storedHtmlOf(editor)).toBe('<sundew-file fileid="co_zImage"></sundew-file><p></p>');
    expect(levelsAndMessages(logs)).toContainEqual(["warning", "pasteRange not found"]);
  });

  test("a late result for a file paste does not land on a later paste", async () => {
    const detector = controlledDetector();
    const editor = createTestEditor("<p></p>", testOptions(), detector.detectLanguage);
    const filePaste = clipboard({ text: "file as text", files: [new File(["x"], "x.bin")] });
    editor.view.someProp("handlePaste", (handler) => handler(editor.view, filePaste, editor.state.doc.slice(0, 0)));
    await flush();
    editor.view.pasteHTML("<p>only html</p>", clipboard({ html: "<p>only html</p>" }));
    detector.calls[0].answer({ language: "py", confidence: 0.9 });
    await flush();
    expect(storedHtmlOf(editor)).not.toContain("<pre>");
  });
});

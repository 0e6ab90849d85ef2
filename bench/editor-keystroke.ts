// Cost of one keystroke in the rich-text editor, from the transaction to the
// stored value, on notes of 2 KB, 10 KB, 50 KB and 200 KB of stored HTML.
// Each size is measured two ways in the same run:
//   editor     - the editor with its sync extension: dispatch one typed
//                character; the extension serialises the blocks that changed
//                and writes the difference into the rich-text value;
//   applyDiff  - the same document serialised and written with the value's own
//                `applyDiff` (the library's whole-text grapheme diff), for reference.
// The break-down: serialising the whole document at once (what the editor
// avoids), and writing the edit as the editor does (one list transaction from
// the characters and text it carries over, edited in place, rather than
// letting the value rebuild them).
// The test DOM registers a mutation observer on every node of the observed
// tree, and the editor's view stops and restarts its observer around each
// update, so every keystroke here walks the whole DOM twice; a browser engine
// registers it once on the root. That time is timed apart ("test DOM") and
// left out of "editor". "first" is the first keystroke, typed after the
// editor sat idle for a few seconds after loading (the editor serialises the
// note's blocks in idle time, so that the first keystroke needn't).
// Run: npx tsx bench/editor-keystroke.ts
import { Window } from "happy-dom";

// A DOM for the editor and the HTML conversions, installed before they load.
const page = new Window({ url: "app://localhost/" });
for (const key of Object.getOwnPropertyNames(page)) {
  if (!(key in globalThis)) {
    Object.defineProperty(globalThis, key, { value: (page as unknown as Record<string, unknown>)[key], configurable: true, writable: true });
  }
}

const { Editor } = await import("@tiptap/core");
const { TextSelection } = await import("@tiptap/pm/state");
const { getRichEditorExtensions, serializeStoredHtml } = await import("@sundew/shared-tiptap");
const { co } = await import("jazz-tools");
const { createJazzTestAccount, setupJazzTestSync } = await import("jazz-tools/testing");
const { JazzSyncExtension } = await import("../apps/frontend-native-2/src/components/editor/jazz-sync-extension.ts");
const { storedEntries, writeStoredTextFrom } = await import("../apps/frontend-native-2/src/components/editor/write-stored-text.ts");

// Time spent registering and removing the test DOM's mutation observers.
let observerMs = 0;
for (const method of ["observe", "disconnect"] as const) {
  const original = MutationObserver.prototype[method] as (...args: unknown[]) => void;
  Object.defineProperty(MutationObserver.prototype, method, {
    configurable: true,
    writable: true,
    value(this: MutationObserver, ...args: unknown[]) {
      const started = performance.now();
      try {
        return original.apply(this, args);
      } finally {
        observerMs += performance.now() - started;
      }
    },
  });
}

const SIZES_KB = [2, 10, 50, 200];
const KEYSTROKES = 30;
const IDLE_AFTER_LOADING_MS = 3000;

// A note of mixed blocks, as people write them.
const BLOCKS = [
  "<h2>Section heading</h2>",
  "<p>Some <strong>important</strong> words and a longer sentence that runs on for a while, as notes do.</p>",
  "<ul><li><p>first point</p></li><li><p>second point with <em>emphasis</em></p></li></ul>",
  '<ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox" /><span></span></label><div><p>call back</p></div></li></ul>',
  '<pre><code class="language-ts">const total = items.reduce((sum, item) =&gt; sum + item.price, 0);</code></pre>',
  "<blockquote><p>A quoted remark.</p></blockquote>",
];

function noteOfSize(bytes: number): string {
  let html = "";
  for (let i = 0; html.length < bytes; i++) html += BLOCKS[i % BLOCKS.length];
  return html;
}

const inert = {
  fileUpload: { uploadFile: () => Promise.reject(new Error("no uploads")), fileDisplay: () => null, onFileUploadKey: () => {} },
  link: { linkRenderer: () => null },
};

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const ms = (value: number) => `${value.toFixed(2).padStart(8)} ms`;

await setupJazzTestSync();
const account = await createJazzTestAccount({ isCurrentActiveAccount: true });

console.log(`one keystroke, median of ${KEYSTROKES} (typed in the middle of the note)`);
console.log("size      editor       first        test DOM     whole doc    write        applyDiff (ref)");

for (const kb of SIZES_KB) {
  const html = noteOfSize(kb * 1024);

  // The editor path: dispatch a typed character; the extension writes it.
  const value = co.richText().create(html, account);
  const element = document.createElement("div");
  document.body.appendChild(element);
  const editor = new Editor({
    element,
    extensions: [...getRichEditorExtensions(inert), JazzSyncExtension.configure({ coRichText: value })],
  });
  const middle = Math.floor(editor.state.doc.content.size / 2);
  const caret = TextSelection.near(editor.state.doc.resolve(middle));
  editor.view.dispatch(editor.state.tr.setSelection(caret));
  await new Promise((resolve) => setTimeout(resolve, IDLE_AFTER_LOADING_MS));
  const editorTimes: number[] = [];
  const observerTimes: number[] = [];
  for (let i = 0; i < KEYSTROKES; i++) {
    const tr = editor.state.tr.insertText("x");
    observerMs = 0;
    const started = performance.now();
    editor.view.dispatch(tr);
    editorTimes.push(performance.now() - started - observerMs);
    observerTimes.push(observerMs);
  }
  const first = editorTimes.shift()!;
  observerTimes.shift();
  if (value.toString() !== serializeStoredHtml(editor.state.doc)) throw new Error("the value and the editor differ");

  // The break-down on the same document.
  const serialiseTimes: number[] = [];
  const writeTimes: number[] = [];
  let seen = storedEntries(value);
  for (let i = 0; i < KEYSTROKES; i++) {
    const tr = editor.state.tr.insertText("y");
    const doc = editor.state.apply(tr).doc;
    let started = performance.now();
    const next = serializeStoredHtml(doc);
    serialiseTimes.push(performance.now() - started);
    started = performance.now();
    seen = writeStoredTextFrom(value, seen, next).seen;
    writeTimes.push(performance.now() - started);
    editor.view.updateState(editor.state.apply(tr.setMeta("fromJazz", true)));
  }

  // The library's own whole-text diff on the same documents, for reference.
  const reference = co.richText().create(html, account);
  let doc = editor.state.doc;
  const referenceTimes: number[] = [];
  for (let i = 0; i < KEYSTROKES; i++) {
    const tr = editor.state.tr.insertText("z");
    doc = editor.state.apply(tr).doc;
    editor.view.updateState(editor.state.apply(tr.setMeta("fromJazz", true)));
    const started = performance.now();
    reference.$jazz.applyDiff(serializeStoredHtml(doc));
    referenceTimes.push(performance.now() - started);
  }
  editor.destroy();

  console.log(
    `${`${kb} KB`.padEnd(8)}${[editorTimes, [first], observerTimes, serialiseTimes, writeTimes, referenceTimes].map((times) => ms(median(times))).join("  ")}`,
  );
}

process.exit(0);

import { serializeStoredHtml } from "@sundew/shared-tiptap";
import { waitFor } from "@testing-library/react";
import { co } from "jazz-tools";
import { caretBefore, renderEditor, richText, twoDevices } from "./editor-test-support.tsx";

// Each case starts a sync server and accounts; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

// Step recreation that fails, as it may for documents it cannot reconcile.
vi.mock("./recreate-steps.ts", () => ({
  recreateSteps: () => {
    throw new Error("no steps for this change");
  },
}));

it("a remote change without steps replaces the document and keeps the caret's position", async () => {
  const { me, other, group } = await twoDevices();
  const value = richText("<p>abc def</p>", group);
  const { editor } = await renderEditor({ value }, me);
  const caret = caretBefore(editor, "def");
  await me.$jazz.waitForAllCoValuesSync();
  const theirs = await co.richText().load(value.$jazz.id, { loadAs: other });
  if (!theirs.$isLoaded) throw new Error("The other device cannot load the value");
  theirs.$jazz.applyDiff("<p>abc def</p><h2>added</h2>");
  await waitFor(() => expect(editor.view.dom.querySelector("h2")?.textContent).toBe("added"), { timeout: 15_000 });
  expect(serializeStoredHtml(editor.state.doc)).toBe("<p>abc def</p><h2>added</h2>");
  expect(editor.state.selection.from).toBe(caret);
  // The editor still writes after its state was replaced.
  editor.commands.insertContent("X");
  expect(value.toString()).toBe("<p>abc Xdef</p><h2>added</h2>");
});

import { getSchema } from "@tiptap/core";
import { fileUploaderPluginKey } from "../src/file/file-upload.ts";
import { formatPastePluginKey } from "../src/paste/format-paste-plugin.ts";
import { getRichEditorExtensions } from "../src/rich-editor-extensions.ts";
import { createTestEditor, testOptions } from "./editor-fixture.ts";

describe("the extension list", () => {
  test("has every extension in order", () => {
    expect(getRichEditorExtensions(testOptions()).map((extension) => extension.name)).toEqual([
      "sundewFile",
      "sundewFileUploader",
      "doc",
      "paragraph",
      "text",
      "textStyle",
      "bold",
      "code",
      "italic",
      "strike",
      "blockquote",
      "bulletList",
      "horizontalRule",
      "heading",
      "listItem",
      "orderedList",
      "taskList",
      "taskItem",
      "link",
      "markdownLink",
      "codeBlock",
      "sundewPaste",
    ]);
  });

  test("gives a schema whose first block is the paragraph and whose marks nest in order", () => {
    const schema = getSchema(getRichEditorExtensions(testOptions()));
    expect(schema.topNodeType.contentMatch.defaultType?.name).toBe("paragraph");
    expect(Object.keys(schema.marks)).toEqual(["textStyle", "bold", "code", "italic", "strike"]);
  });

  test.each([
    ["paragraph", "block", "inline*"],
    ["heading", "block", "inline*"],
    ["blockquote", "block", "block+"],
    ["bulletList", "block list", "listItem+"],
    ["orderedList", "block list", "listItem+"],
    ["taskList", "block list", "taskItem+"],
    ["listItem", undefined, "paragraph block*"],
    ["taskItem", undefined, "paragraph block*"],
    ["codeBlock", "block", "text*"],
    ["sundewFile", "block", undefined],
    ["horizontalRule", "block", undefined],
    ["link", "inline", undefined],
  ])("node %s has group %s and content %s", (name, group, content) => {
    const definition = getSchema(getRichEditorExtensions(testOptions())).nodes[name].spec;
    expect(definition.group).toBe(group);
    expect(definition.content).toBe(content);
  });

  test("the link node is an inline atom that cannot be selected", () => {
    const definition = getSchema(getRichEditorExtensions(testOptions())).nodes.link.spec;
    expect([definition.inline, definition.atom, definition.selectable]).toEqual([true, true, false]);
  });

  test.each(["hardBreak", "image", "table", "underline", "history", "undoRedo", "dropCursor", "gapCursor", "placeholder"])(
    "leaves out %s",
    (name) => {
      const editor = createTestEditor("");
      expect(editor.extensionManager.extensions.map((extension) => extension.name)).not.toContain(name);
    },
  );

  test("code blocks use the 37 common grammars and the default options", () => {
    const editor = createTestEditor("");
    const codeBlock = editor.extensionManager.extensions.find((extension) => extension.name === "codeBlock")!;
    expect(codeBlock.options.lowlight.listLanguages()).toHaveLength(37);
    expect(codeBlock.options).toMatchObject({
      languageClassPrefix: "language-",
      exitOnTripleEnter: true,
      exitOnArrowDown: true,
      defaultLanguage: null,
      enableTabIndentation: false,
    });
  });

  test("the paste extension's handler is consulted before the uploader's", () => {
    const keys = createTestEditor("").state.plugins.map((plugin) => (plugin as unknown as { key: string }).key);
    const paste = keys.indexOf((formatPastePluginKey as unknown as { key: string }).key);
    const uploader = keys.indexOf((fileUploaderPluginKey as unknown as { key: string }).key);
    expect(paste).toBeGreaterThanOrEqual(0);
    expect(paste).toBeLessThan(uploader);
  });
});

import type { Editor } from "@tiptap/core";
import { Slice } from "@tiptap/pm/model";
import { TextSelection } from "@tiptap/pm/state";
import { fileUploaderPluginKey } from "../src/file/file-upload.ts";
import { captureLogs, levelsAndMessages } from "./capture-logs.ts";
import { createTestEditor, storedHtmlOf, testOptions, typeText } from "./editor-fixture.ts";

const logs = captureLogs();

/** An upload callback whose uploads finish when the test says so. */
function controlledUploads() {
  const pending: { file: File; resolve: (id: string) => void; reject: (error: Error) => void }[] = [];
  const uploadFile = (file: File) =>
    new Promise<string>((resolve, reject) => {
      pending.push({ file, resolve, reject });
    });
  return { uploadFile, pending };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function pasteFiles(editor: Editor, files: File[], text = "") {
  const event = {
    clipboardData: { files, getData: (type: string) => (type === "text/plain" ? text : "") },
    preventDefault: vi.fn(),
  } as unknown as ClipboardEvent;
  const handled = editor.view.someProp("handlePaste", (handler) => handler(editor.view, event, Slice.empty));
  return { handled, event };
}

function placeholderCount(editor: Editor) {
  return fileUploaderPluginKey.getState(editor.state)!.length;
}

function select(editor: Editor, from: number, to = from) {
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, from, to)));
}

const file = (name: string) => new File(["data"], name, { type: "text/plain" });

describe("uploading pasted files", () => {
  test("a placeholder shows while uploading; the node lands in its place, splitting the paragraph", async () => {
    const uploads = controlledUploads();
    const editor = createTestEditor("<p>ab</p>", testOptions({ uploadFile: uploads.uploadFile }));
    select(editor, 2);
    const { handled, event } = pasteFiles(editor, [file("a.txt")]);
    expect(handled).toBe(true);
    expect(event.preventDefault).toHaveBeenCalled();
    expect(editor.view.dom.textContent).toContain("Uploading...");
    expect(storedHtmlOf(editor)).toBe("<p>ab</p>");

    uploads.pending[0].resolve("co_zA");
    await flush();
    expect(placeholderCount(editor)).toBe(0);
    expect(storedHtmlOf(editor)).toBe('<p>a</p><sundew-file fileid="co_zA"></sundew-file><p>b</p>');
  });

  test("two files: the nodes end up in the order their uploads finished", async () => {
    const uploads = controlledUploads();
    const editor = createTestEditor("<p>x</p>", testOptions({ uploadFile: uploads.uploadFile }));
    select(editor, 2);
    pasteFiles(editor, [file("first.txt"), file("second.txt")]);
    expect(uploads.pending.map((upload) => upload.file.name)).toEqual(["first.txt", "second.txt"]);
    expect(placeholderCount(editor)).toBe(2);

    uploads.pending[1].resolve("co_zSecond");
    await flush();
    uploads.pending[0].resolve("co_zFirst");
    await flush();
    expect(storedHtmlOf(editor)).toBe(
      '<p>x</p><sundew-file fileid="co_zSecond"></sundew-file><sundew-file fileid="co_zFirst"></sundew-file>',
    );
  });

  test("two files in the middle of a paragraph land between its halves in finish order", async () => {
    const uploads = controlledUploads();
    const editor = createTestEditor("<p>ab</p>", testOptions({ uploadFile: uploads.uploadFile }));
    select(editor, 2);
    pasteFiles(editor, [file("first.txt"), file("second.txt")]);
    uploads.pending[0].resolve("co_zFirst");
    await flush();
    uploads.pending[1].resolve("co_zSecond");
    await flush();
    expect(storedHtmlOf(editor)).toBe(
      '<p>a</p><sundew-file fileid="co_zFirst"></sundew-file><sundew-file fileid="co_zSecond"></sundew-file><p>b</p>',
    );
  });

  test("the placeholder moves with text typed before it", async () => {
    const uploads = controlledUploads();
    const editor = createTestEditor("<p>ab</p>", testOptions({ uploadFile: uploads.uploadFile }));
    select(editor, 2);
    pasteFiles(editor, [file("a.txt")]);
    select(editor, 1);
    typeText(editor, "zz");
    uploads.pending[0].resolve("co_zA");
    await flush();
    expect(storedHtmlOf(editor)).toBe('<p>zza</p><sundew-file fileid="co_zA"></sundew-file><p>b</p>');
  });

  test("a selection is replaced by the placeholder", async () => {
    const uploads = controlledUploads();
    const editor = createTestEditor("<p>abcd</p>", testOptions({ uploadFile: uploads.uploadFile }));
    select(editor, 2, 4);
    pasteFiles(editor, [file("a.txt")]);
    expect(storedHtmlOf(editor)).toBe("<p>ad</p>");
    uploads.pending[0].resolve("co_zA");
    await flush();
    expect(storedHtmlOf(editor)).toBe('<p>a</p><sundew-file fileid="co_zA"></sundew-file><p>d</p>');
  });

  test("a failed upload removes the placeholder and inserts nothing", async () => {
    const uploads = controlledUploads();
    const editor = createTestEditor("<p>ab</p>", testOptions({ uploadFile: uploads.uploadFile }));
    pasteFiles(editor, [file("a.txt")]);
    uploads.pending[0].reject(new Error("quota"));
    await flush();
    expect(placeholderCount(editor)).toBe(0);
    expect(editor.view.dom.textContent).not.toContain("Uploading...");
    expect(storedHtmlOf(editor)).toBe("<p>ab</p>");
  });

  test("deleting the text around the placeholder makes the finished upload insert nothing", async () => {
    const uploads = controlledUploads();
    const editor = createTestEditor("<p>abc</p><p>z</p>", testOptions({ uploadFile: uploads.uploadFile }));
    select(editor, 3);
    pasteFiles(editor, [file("a.txt")]);
    editor.view.dispatch(editor.state.tr.delete(1, 4));
    expect(placeholderCount(editor)).toBe(0);
    uploads.pending[0].resolve("co_zA");
    await flush();
    expect(storedHtmlOf(editor)).toBe("<p></p><p>z</p>");
    expect(levelsAndMessages(logs)).toContainEqual(["info", "Decoration not found"]);
  });

  test("a paste without files is left to the normal paste", () => {
    const uploads = controlledUploads();
    const editor = createTestEditor("<p></p>", testOptions({ uploadFile: uploads.uploadFile }));
    expect(pasteFiles(editor, [], "text").handled).toBeFalsy();
    expect(uploads.pending).toHaveLength(0);
  });
});

describe("the upload shortcut", () => {
  test("Mod-o reports the key, opens a file picker and uploads the chosen file", async () => {
    const uploads = controlledUploads();
    const onFileUploadKey = vi.fn();
    const opened: HTMLInputElement[] = [];
    const click = vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
      opened.push(this);
    });
    try {
      const editor = createTestEditor("<p></p>", testOptions({ uploadFile: uploads.uploadFile, onFileUploadKey }));
      expect(editor.commands.keyboardShortcut("Mod-o")).toBe(true);
      expect(onFileUploadKey).toHaveBeenCalledTimes(1);
      expect(opened).toHaveLength(1);
      const [input] = opened;
      expect([input.type, input.multiple, input.accept]).toEqual(["file", false, ""]);

      Object.defineProperty(input, "files", { value: [file("picked.txt")] });
      input.dispatchEvent(new Event("change"));
      expect(uploads.pending.map((upload) => upload.file.name)).toEqual(["picked.txt"]);
      uploads.pending[0].resolve("co_zPicked");
      await flush();
      expect(storedHtmlOf(editor)).toBe('<sundew-file fileid="co_zPicked"></sundew-file><p></p>');
    } finally {
      click.mockRestore();
    }
  });
});

describe("files dropped onto the editor", () => {
  /** Data as the web view hands a drop over: its flavours by type, and any file entries. */
  function dropped(flavours: Record<string, string>, files: File[] = []) {
    return {
      types: [...Object.keys(flavours), ...(files.length > 0 ? ["Files"] : [])],
      files,
      getData: (type: string) => flavours[type] ?? "",
    } as unknown as DataTransfer;
  }

  function drop(editor: Editor, dataTransfer: DataTransfer, moved = false) {
    const event = { dataTransfer, preventDefault: vi.fn() } as unknown as DragEvent;
    const handled = editor.view.someProp("handleDrop", (handler) => handler(editor.view, event, Slice.empty, moved));
    return { handled: Boolean(handled), prevented: (event.preventDefault as ReturnType<typeof vi.fn>).mock.calls.length > 0 };
  }

  const local = "file:///home/ana/Documents/harbour%20fees.pdf";
  test.each([
    ["file entries", dropped({}, [file("a.txt")]), true],
    ["a file manager's address list", dropped({ "text/uri-list": `${local}\r\nfile:///home/ana/b.txt\r\n` }), true],
    ["an address list with a comment line", dropped({ "text/uri-list": `# from the file manager\r\n${local}` }), true],
    ["a link to a local file (the address list hidden)", dropped({ "text/uri-list": "", "text/html": `<a href="${local}">harbour fees.pdf</a>` }), true],
    ["text that is only local addresses", dropped({ "text/plain": `${local}\n  FILE:///tmp/x  ` }), true],
    ["a web link", dropped({ "text/uri-list": "https://example.com/", "text/html": '<a href="https://example.com/">example</a>' }), false],
    ["text that mentions a local address", dropped({ "text/plain": `see ${local} for the fees` }), false],
    ["plain words", dropped({ "text/plain": "file: the fees" }), false],
  ])("%s: ignored = %s", (_what, data, ignored) => {
    const editor = createTestEditor("<p>ab</p>", testOptions());
    expect(drop(editor, data)).toEqual({ handled: ignored, prevented: ignored });
    expect(storedHtmlOf(editor)).toBe("<p>ab</p>");
  });

  test("a move of the editor's own content that holds a local link keeps the normal drop", () => {
    const editor = createTestEditor("<p>ab</p>", testOptions());
    expect(drop(editor, dropped({ "text/html": `<a href="${local}">x</a>` }), true)).toEqual({ handled: false, prevented: false });
  });
});

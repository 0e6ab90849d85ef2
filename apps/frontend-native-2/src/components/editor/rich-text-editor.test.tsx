import { serializeStoredHtml } from "@sundew/shared-tiptap";
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import type { LogRecord } from "@logtape/logtape";
import { messageOf, startLogCapture, stopLogCapture } from "@sundew/utils/testing";
import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { co, Group, type CoRichText } from "jazz-tools";
import { HOME_PAGE_URL } from "@/env";
import {
  caretBefore,
  characterIds,
  pressKey,
  renderEditor,
  renderEditors,
  richText,
  twoDevices,
  typeAtCaret,
} from "./editor-test-support.tsx";

// Each case starts a sync server and accounts; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

let devices: Awaited<ReturnType<typeof twoDevices>>;
beforeEach(async () => {
  devices = await twoDevices();
});

/** The same value as the other device sees it, once it has arrived there. */
async function onOtherDevice(value: CoRichText): Promise<CoRichText> {
  await devices.me.$jazz.waitForAllCoValuesSync();
  const loaded = await co.richText().load(value.$jazz.id, { loadAs: devices.other });
  if (!loaded.$isLoaded) throw new Error("The other device cannot load the value");
  return loaded;
}

describe("loading and writing the stored HTML", () => {
  it("loads the document from the value's text", async () => {
    const value = richText("<h1>Plan</h1><p>See <strong>this</strong></p>", devices.me);
    const { editor } = await renderEditor({ value });
    expect(editor.view.dom.querySelector("h1")?.textContent).toBe("Plan");
    expect(serializeStoredHtml(editor.state.doc)).toBe("<h1>Plan</h1><p>See <strong>this</strong></p>");
  });

  it("an empty value loads as one empty paragraph", async () => {
    const { editor } = await renderEditor({ value: richText("", devices.me) });
    expect(editor.state.doc.childCount).toBe(1);
    expect(editor.state.doc.firstChild?.type.name).toBe("paragraph");
  });

  it.each([
    ["plain text", "<p>Hello</p>", "Hello", " world", "<p>Hello world</p>"],
    ["markup characters", "<p>a</p>", "a", " <b> & c", "<p>a &lt;b&gt; &amp; c</p>"],
    ["text that looks like a namespace declaration", "<p>x</p>", "x", ' xmlns="urn:kept"', '<p>x xmlns="urn:kept"</p>'],
    ["a markdown shortcut", "<p></p>", null, "## Title", "<h2>Title</h2>"],
  ])("typing %s writes the stored form into the value", async (_case, stored, after, typed, expected) => {
    const value = richText(stored, devices.me);
    const { editor } = await renderEditor({ value });
    if (after) caretBefore(editor, after);
    if (after) editor.commands.setTextSelection(editor.state.selection.from + after.length);
    typeAtCaret(editor, typed);
    expect(value.toString()).toBe(expected);
  });

  it("typing one character in a long note adds that character and keeps every other one", async () => {
    const paragraphs = Array.from({ length: 200 }, (_, i) => `<p>Paragraph ${i} with some words in it.</p>`).join("");
    const value = richText(paragraphs, devices.me);
    const before = characterIds(value);
    const { editor } = await renderEditor({ value });
    caretBefore(editor, "Paragraph 100");
    typeAtCaret(editor, "X");
    const after = characterIds(value);
    expect(after).toHaveLength(before.length + 1);
    expect(after.filter((id) => !before.includes(id))).toHaveLength(1);
    expect(value.toString()).toBe(paragraphs.replace("<p>Paragraph 100", "<p>XParagraph 100"));
  });

  it("deleting a word removes just its characters", async () => {
    const value = richText("<p>keep drop keep</p>", devices.me);
    const before = characterIds(value);
    const { editor } = await renderEditor({ value });
    const from = caretBefore(editor, "drop ");
    editor.view.dispatch(editor.state.tr.delete(from, from + "drop ".length));
    expect(value.toString()).toBe("<p>keep keep</p>");
    expect(characterIds(value).every((id) => before.includes(id))).toBe(true);
  });

  it("changes that only move the selection write nothing", async () => {
    const value = richText("<p>one two</p>", devices.me);
    const { editor } = await renderEditor({ value });
    const before = characterIds(value);
    caretBefore(editor, "two");
    editor.commands.selectAll();
    expect(characterIds(value)).toEqual(before);
  });
});

describe("reading a value never writes it back", () => {
  it.each([
    ["spaces left where a word was deleted", "<p>x  y</p><p>other</p>", "<p>x  y</p><p>other!</p>"],
    ["spaces and a tab between words", "<p>a   b\tc</p><p>other</p>", "<p>a   b\tc</p><p>other!</p>"],
    ["a line end and a run of spaces around a mark", "<p>a\n  <strong>b </strong>  c</p><p>other</p>", "<p>a\n  <strong>b </strong>  c</p><p>other!</p>"],
  ])("a keystroke elsewhere keeps %s as stored", async (_case, stored, expected) => {
    const value = richText(stored, devices.me);
    const before = characterIds(value);
    const { editor } = await renderEditor({ value });
    caretBefore(editor, "other");
    editor.commands.setTextSelection(editor.state.selection.from + "other".length);
    typeAtCaret(editor, "!");
    expect(value.toString()).toBe(expected);
    // Every character that was there is still the same character: only the typed one is new.
    const after = characterIds(value);
    expect(after.filter((id) => !before.includes(id))).toHaveLength(1);
    expect(before.every((id) => after.includes(id))).toBe(true);
  });

  it("a word typed where another device deleted one stays apart from its neighbours", async () => {
    const value = richText("<p>x word y</p><p>list</p>", devices.group);
    const { editor: mine } = await renderEditor({ value });
    const theirValue = await onOtherDevice(value);
    const { editor: theirs } = await renderEditor({ value: theirValue }, devices.other);
    // This device deletes the word and leaves the caret between the two spaces.
    const from = caretBefore(mine, "word");
    mine.view.dispatch(mine.state.tr.delete(from, from + "word".length));
    await waitFor(() => expect(theirs.view.dom.textContent).toBe("x  ylist"), { timeout: 15_000 });
    // The other device types somewhere else in the note.
    caretBefore(theirs, "list");
    typeAtCaret(theirs, "a ");
    await waitFor(() => expect(mine.view.dom.textContent).toBe("x  ya list"), { timeout: 15_000 });
    caretBefore(mine, " y");
    typeAtCaret(mine, "zed");
    expect(value.toString()).toBe("<p>x zed y</p><p>a list</p>");
    await waitFor(() => expect(theirValue.toString()).toBe("<p>x zed y</p><p>a list</p>"), { timeout: 15_000 });
  });
});

describe("changes from another device", () => {
  it("a paragraph added elsewhere appears and the caret stays where it was", async () => {
    const value = richText("<p>first line</p><p>second line</p>", devices.group);
    const { editor } = await renderEditor({ value });
    const caret = caretBefore(editor, "line", 0);
    const theirs = await onOtherDevice(value);
    theirs.$jazz.applyDiff("<p>first line</p><p>second line</p><p>from far away</p>");
    await waitFor(() => expect(editor.view.dom.textContent).toContain("from far away"), { timeout: 15_000 });
    expect(editor.state.selection.from).toBe(caret);
    expect(editor.state.selection.empty).toBe(true);
    expect(serializeStoredHtml(editor.state.doc)).toBe(value.toString());
  });

  it("text inserted before the caret moves the caret with the text it was in", async () => {
    const value = richText("<p>hello world</p>", devices.group);
    const { editor } = await renderEditor({ value });
    caretBefore(editor, "world");
    const theirs = await onOtherDevice(value);
    theirs.$jazz.applyDiff("<p>well, hello world</p>");
    await waitFor(() => expect(editor.view.dom.textContent).toBe("well, hello world"), { timeout: 15_000 });
    const { from } = editor.state.selection;
    expect(editor.state.doc.textBetween(from, from + 5)).toBe("world");
  });

  // Where blocks change around the caret, the steps replace a stretch holding it (or, for a paragraph
  // emptied or filled, could not be found at all and the document was replaced).
  it.each([
    ["its paragraph is joined to the one before and text typed right after it", "<p>one</p><p>two</p>", "two", "<p>onetwo!</p>", "!"],
    ["an empty paragraph before it gets text", "<p></p><p>abc</p>", "abc", "<p>xyz</p><p>abc</p>", ""],
  ])("the caret stays right after the character it followed when %s", async (_case, stored, word, theirsNext, afterCaret) => {
    const value = richText(stored, devices.group);
    const { editor } = await renderEditor({ value });
    const at = caretBefore(editor, word) + word.length;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));
    const theirs = await onOtherDevice(value);
    theirs.$jazz.applyDiff(theirsNext);
    await waitFor(() => expect(serializeStoredHtml(editor.state.doc)).toBe(theirsNext), { timeout: 15_000 });
    const { from, empty } = editor.state.selection;
    expect(empty).toBe(true);
    expect(editor.state.doc.textBetween(from - word.length, from)).toBe(word);
    expect(editor.state.doc.textBetween(from, from + afterCaret.length)).toBe(afterCaret);
  });

  it("both devices typing at once end with the same merged text", async () => {
    const value = richText("<p>middle</p>", devices.group);
    const { editor } = await renderEditor({ value });
    const theirs = await onOtherDevice(value);
    caretBefore(editor, "middle");
    typeAtCaret(editor, "mine ");
    theirs.$jazz.applyDiff("<p>middle theirs</p>");
    await waitFor(() => expect(editor.view.dom.textContent).toBe("mine middle theirs"), { timeout: 15_000 });
    await waitFor(() => expect(theirs.toString()).toBe("<p>mine middle theirs</p>"), { timeout: 15_000 });
    expect(value.toString()).toBe("<p>mine middle theirs</p>");
  });

  it("a change that arrives while a local write runs is applied after it", async () => {
    const value = richText("<p>abc</p>", devices.group);
    const { editor } = await renderEditor({ value });
    // Another writer edits the value at the moment the editor's write is announced.
    let interfere = true;
    const core = value.$jazz.raw.core;
    const stop = core.subscribe(() => {
      if (!interfere || !value.toString().includes("abcd")) return;
      interfere = false;
      value.insertBefore(0, "<p>early</p>");
    }, false);
    caretBefore(editor, "abc");
    editor.commands.setTextSelection(editor.state.selection.from + 3);
    typeAtCaret(editor, "d");
    stop();
    expect(interfere).toBe(false);
    await act(async () => {});
    expect(value.toString()).toBe("<p>early</p><p>abcd</p>");
    expect(serializeStoredHtml(editor.state.doc)).toBe("<p>early</p><p>abcd</p>");
  });
});

describe("read-only editor", () => {
  it("typing, deleting and attribute updates change neither the document nor the value", async () => {
    const value = richText('<p>fixed <a target="_blank" rel="noopener noreferrer nofollow" href="https://example.com/" data-description="">Example</a></p>', devices.group);
    const before = value.toString();
    const { editor } = await renderEditor({ value, readonly: true });
    expect(editor.isEditable).toBe(false);
    caretBefore(editor, "fixed");
    typeAtCaret(editor, "typed");
    editor.view.dispatch(editor.state.tr.delete(1, 3));
    let linkPos = -1;
    editor.state.doc.descendants((node, pos) => {
      if (node.type.name === "link") linkPos = pos;
    });
    editor.view.dispatch(editor.state.tr.setNodeAttribute(linkPos, "description", "written anyway"));
    expect(value.toString()).toBe(before);
    expect(serializeStoredHtml(editor.state.doc)).toBe(before);
  });

  it("still shows changes from other devices", async () => {
    const value = richText("<p>one</p>", devices.group);
    const { editor } = await renderEditor({ value, readonly: true });
    const theirs = await onOtherDevice(value);
    theirs.$jazz.applyDiff("<p>one</p><p>two</p>");
    await waitFor(() => expect(editor.view.dom.textContent).toBe("onetwo"), { timeout: 15_000 });
  });

  it("turning read-only off lets typing write again", async () => {
    const value = richText("<p>x</p>", devices.group);
    const { editor, rerender } = await renderEditor({ value, readonly: true });
    rerender({ readonly: false });
    await act(async () => {});
    expect(editor.isEditable).toBe(true);
    caretBefore(editor, "x");
    typeAtCaret(editor, "y");
    expect(value.toString()).toBe("<p>yx</p>");
  });
});

describe("link descriptions", () => {
  const LINK = '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://example.com/page" data-description="">Page</a></p>';
  let requests: string[];

  beforeEach(() => {
    requests = [];
    vi.stubGlobal("Clerk", { session: { getToken: async () => "token-1" } });
    vi.stubGlobal(
      "fetch",
      vi.fn(async (url: string) => {
        requests.push(url);
        return new Response(JSON.stringify({ data: { description: "A fetched description" }, error: null }));
      }),
    );
  });
  afterEach(() => vi.unstubAllGlobals());

  it("an editable editor stores the fetched description", async () => {
    const value = richText(LINK, devices.me);
    await renderEditor({ value });
    await waitFor(() => expect(value.toString()).toContain('data-description="A fetched description"'));
    expect(requests).toEqual([expect.stringMatching(/\/rpc\/webContent\?url=https%3A%2F%2Fexample\.com%2Fpage$/)]);
  });

  it("a read-only editor of a value the user may write stores the fetched description too", async () => {
    const value = richText(LINK, devices.me);
    await renderEditor({ value, readonly: true });
    await waitFor(() => expect(value.toString()).toContain('data-description="A fetched description"'));
    expect(requests).toHaveLength(1);
  });

  it("a value the user may only read is neither fetched for nor offered for editing, and stays as it is", async () => {
    const theirs = Group.create({ owner: devices.other });
    theirs.addMember(devices.me, "reader");
    const created = richText(LINK, theirs);
    await devices.other.$jazz.waitForAllCoValuesSync();
    const value = await co.richText().load(created.$jazz.id, { loadAs: devices.me });
    if (!value.$isLoaded) throw new Error("The reader cannot load the value");
    await renderEditor({ value, readonly: true });
    fireEvent.click(await screen.findByRole("button", { name: "Page" }));
    expect(await screen.findByRole("link", { name: "Open Link" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Edit link" })).toBeNull();
    await act(async () => new Promise((resolve) => setTimeout(resolve, 100)));
    expect(requests).toEqual([]);
    expect(value.toString()).toBe(LINK);
  });

  it("two notes holding the same address both get its description, from one request", async () => {
    const first = richText(`<h1>One</h1>${LINK}`, devices.me);
    const second = richText(`<h1>Two</h1>${LINK}`, devices.me);
    await renderEditors([first, second]);
    await waitFor(() => {
      expect(first.toString()).toContain('data-description="A fetched description"');
      expect(second.toString()).toContain('data-description="A fetched description"');
    });
    expect(requests).toHaveLength(1);
  });

  it("a link without an address leads to the product's home page", async () => {
    const value = richText("<p>x</p>", devices.me);
    const { editor } = await renderEditor({ value });
    act(() => {
      editor.commands.insertContentAt(1, { type: "link", attrs: { href: null, title: null, description: "Kept" } });
    });
    fireEvent.click(await screen.findByRole("button", { name: "unkown link" }));
    expect((await screen.findByRole("link", { name: "Open Link" })).getAttribute("href")).toBe(HOME_PAGE_URL);
  });
});

describe("keyboard bindings", () => {
  it.each([
    ["Mod-b", "b", { mod: true }, "<p><strong>text</strong></p>"],
    ["Mod-B", "B", { mod: true }, "<p><strong>text</strong></p>"],
    ["Mod-i", "i", { mod: true }, "<p><em>text</em></p>"],
    ["Mod-Shift-s", "s", { mod: true, shift: true }, "<p><s>text</s></p>"],
    ["Mod-e", "e", { mod: true }, "<p><code>text</code></p>"],
    ["Mod-Shift-b", "b", { mod: true, shift: true }, "<blockquote><p>text</p></blockquote>"],
    ["Mod-Alt-2", "2", { mod: true, alt: true }, "<h2>text</h2>"],
    ["Mod-Shift-8", "8", { mod: true, shift: true }, "<ul><li><p>text</p></li></ul>"],
    ["Mod-Shift-7", "7", { mod: true, shift: true }, "<ol><li><p>text</p></li></ol>"],
    ["Mod-Alt-c", "c", { mod: true, alt: true }, "<pre><code>text</code></pre>"],
  ])("%s on selected text", async (_chord, key, modifiers, expected) => {
    const value = richText("<p>text</p>", devices.me);
    const { editor } = await renderEditor({ value });
    editor.commands.setTextSelection({ from: 1, to: 5 });
    pressKey(editor, key, modifiers);
    expect(value.toString()).toBe(expected);
  });

  it("Mod-Alt-0 turns a heading back into a paragraph", async () => {
    const value = richText("<h3>text</h3>", devices.me);
    const { editor } = await renderEditor({ value });
    editor.commands.setTextSelection(2);
    pressKey(editor, "0", { mod: true, alt: true });
    expect(value.toString()).toBe("<p>text</p>");
  });
});

describe("placeholder", () => {
  it.each([
    ["a placeholder while editable", "Add a description...", false, "Add a description..."],
    ["no placeholder", undefined, false, null],
    ["a placeholder while read-only", "Add a description...", true, null],
  ])("an empty editor with %s", async (_case, placeholder, readonly, shown) => {
    const { editor } = await renderEditor({ value: richText("", devices.me), placeholder, readonly });
    editor.commands.focus();
    await act(async () => {});
    const first = editor.view.dom.querySelector("p")!;
    const showing = first.classList.contains("is-editor-empty") ? first.getAttribute("data-placeholder") : null;
    expect(showing).toBe(shown);
  });
});

/** Waits for the editor's own focus at creation: focused, caret at the end of the text. */
async function autofocusedAtEnd(editor: Editor) {
  await waitFor(() => {
    expect(editor.view.hasFocus()).toBe(true);
    expect(editor.state.selection.from).toBe(editor.state.doc.content.size - 1);
  });
}

describe("focus", () => {
  it("when the window regains focus the caret comes back to its place", async () => {
    const value = richText("<p>alpha beta gamma</p>", devices.me);
    const { editor } = await renderEditor({ value, autofocus: "end" });
    await autofocusedAtEnd(editor);
    const caret = caretBefore(editor, "beta");
    editor.commands.blur();
    (editor.view.dom as HTMLElement).blur();
    window.dispatchEvent(new Event("focus"));
    await waitFor(() => expect(editor.view.hasFocus()).toBe(true));
    expect(editor.state.selection.from).toBe(caret);
  });

  describe("inside the program", () => {
    type Handler = (event: { event: string; id: number; payload: null }) => void;
    let listeners: Map<string, Handler>;
    let unlisten: () => void;

    beforeEach(() => {
      listeners = new Map();
      unlisten = vi.fn();
      vi.stubGlobal("__SUNDEW_INTERNALS__", {
        invoke: async () => null,
        emit: async () => {},
        listen: async (event: string, handler: Handler) => {
          listeners.set(event, handler);
          return () => {
            listeners.delete(event);
            unlisten();
          };
        },
      });
    });
    afterEach(() => vi.unstubAllGlobals());

    it("the shell's focus event brings the caret back and the listener ends with the editor", async () => {
      const value = richText("<p>alpha beta</p>", devices.me);
      const { editor, unmount } = await renderEditor({ value, autofocus: "end" });
      await autofocusedAtEnd(editor);
      const caret = caretBefore(editor, "beta");
      (editor.view.dom as HTMLElement).blur();
      await waitFor(() => expect(listeners.has("sundew://focus")).toBe(true));
      listeners.get("sundew://focus")!({ event: "sundew://focus", id: 1, payload: null });
      await waitFor(() => expect(editor.view.hasFocus()).toBe(true));
      expect(editor.state.selection.from).toBe(caret);
      unmount();
      await waitFor(() => expect(unlisten).toHaveBeenCalledTimes(1));
    });

    it("a failure to stop listening is logged", async () => {
      const records: LogRecord[] = [];
      startLogCapture(records);
      unlisten = () => {
        throw new Error("bridge gone");
      };
      const { unmount } = await renderEditor({ value: richText("<p>a</p>", devices.me), autofocus: "end" });
      await waitFor(() => expect(listeners.size).toBe(1));
      unmount();
      await waitFor(() => expect(records.map(messageOf)).toContain("Failure in focus listen unsubscribe"));
      stopLogCapture();
    });
  });

  it("without autofocus the window's focus leaves the editor alone", async () => {
    const { editor } = await renderEditor({ value: richText("<p>a</p>", devices.me) });
    window.dispatchEvent(new Event("focus"));
    await new Promise((resolve) => requestAnimationFrame(resolve));
    await act(async () => {});
    expect(editor.view.hasFocus()).toBe(false);
  });

  it("the editor reference is set while mounted and cleared afterwards", async () => {
    const editorRef: { current: Editor | null } = { current: null };
    const { editor, unmount } = await renderEditor({ value: richText("<p>a</p>", devices.me), editorRef });
    expect(editorRef.current).toBe(editor);
    unmount();
    expect(editorRef.current).toBeNull();
  });
});

describe("CoRichTextEditor", () => {
  it("loads the value by its identifier", async () => {
    const { CoRichTextEditor } = await import("./co-rich-text-editor.tsx");
    const { render } = await import("@testing-library/react");
    const { JazzTestProvider } = await import("jazz-tools/react/testing");
    const value = richText("<p>by id</p>", devices.me);
    render(
      <JazzTestProvider account={devices.me}>
        <CoRichTextEditor textId={value.$jazz.id} uploadFile={() => Promise.resolve("f")} />
      </JazzTestProvider>,
    );
    expect(await screen.findByText("by id")).toBeTruthy();
  });

  it("keeps one editor across updates of the value and writes every keystroke", async () => {
    const { CoRichTextEditor } = await import("./co-rich-text-editor.tsx");
    const { render } = await import("@testing-library/react");
    const { JazzTestProvider } = await import("jazz-tools/react/testing");
    const value = richText("<p>go</p>", devices.me);
    const editorRef: { current: Editor | null } = { current: null };
    render(
      <JazzTestProvider account={devices.me}>
        <CoRichTextEditor textId={value.$jazz.id} uploadFile={() => Promise.resolve("f")} editorRef={editorRef} />
      </JazzTestProvider>,
    );
    await screen.findByText("go");
    const editor = editorRef.current!;
    caretBefore(editor, "go");
    for (const character of "abc") {
      typeAtCaret(editor, character);
      // Let the loaded value's update re-render the component between keystrokes.
      await act(async () => {});
    }
    expect(editorRef.current).toBe(editor);
    expect(value.toString()).toBe("<p>abcgo</p>");
  });

  it("shows that a value it may not read cannot be found", async () => {
    const { CoRichTextEditor } = await import("./co-rich-text-editor.tsx");
    const { render } = await import("@testing-library/react");
    const { JazzTestProvider } = await import("jazz-tools/react/testing");
    const secret = richText("<p>private</p>", devices.me);
    await devices.me.$jazz.waitForAllCoValuesSync();
    render(
      <JazzTestProvider account={devices.other}>
        <CoRichTextEditor textId={secret.$jazz.id} uploadFile={() => Promise.resolve("f")} />
      </JazzTestProvider>,
    );
    expect(screen.getByText("loading...")).toBeTruthy();
    expect(await screen.findByText("Could not find content", {}, { timeout: 10_000 })).toBeTruthy();
  });
});

import { getRichTextSchema, parseStoredHtml, serializeStoredHtml } from "@sundew/shared-tiptap";
import { EditorState } from "@tiptap/pm/state";
import { Transform } from "@tiptap/pm/transform";
import { co } from "jazz-tools";
import { createJazzTestAccount, setupJazzTestSync } from "jazz-tools/testing";
import { recreateSteps } from "./recreate-steps.ts";
import { createBlockSerializer } from "./serialize-by-block.ts";
import { inIdleTime } from "./in-idle-time.ts";
import { twoDevices } from "./editor-test-support.tsx";
import { diffStoredText, mapEditOntoStored, offsetsBetween, storedEntries, writeStoredText, writeStoredTextFrom } from "./write-stored-text.ts";

// Each case starts a sync server and accounts; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

const graphemes = (text: string) => Array.from(new Intl.Segmenter().segment(text), ({ segment }) => segment);
/** A value's characters as the diff reads them. */
const characters = (text: string) => ({ entries: graphemes(text).map((value) => ({ value })), text });

/** Applies patches to a list of characters the way the value does. */
function applyPatches(current: string, next: string): string {
  const result = graphemes(current);
  for (const { from, to, insert } of diffStoredText(characters(current), next, graphemes).reverse()) {
    result.splice(from, to - from, ...insert);
  }
  return result.join("");
}

/** Text of `length` characters with no repeated run, so an edit has one smallest patch. */
const unrepeated = (length: number) => Array.from({ length }, (_, i) => String.fromCharCode(0x4e00 + (i % 20000))).join("");

describe("diffStoredText", () => {
  it.each([
    ["an insertion in the middle", "<p>abcdef</p>", "<p>abcXdef</p>", [{ from: 6, to: 6, insert: ["X"] }]],
    ["a deletion", "<p>abcdef</p>", "<p>abef</p>", [{ from: 5, to: 7, insert: [] }]],
    ["a repeated character", "<p>aaaa</p>", "<p>aaaaa</p>", [{ from: 7, to: 7, insert: ["a"] }]],
    ["no change", "<p>same</p>", "<p>same</p>", []],
    ["an emoji after an emoji", "<p>👍🏽</p>", "<p>👍🏽👋</p>", [{ from: 4, to: 4, insert: ["👋"] }]],
  ])("%s is one small patch", (_case, current, next, patches) => {
    expect(diffStoredText(characters(current), next, graphemes)).toEqual(patches);
  });

  // The common head and tail are compared in runs of thousands of code units, then ever shorter ones.
  const LONG = unrepeated(9000);
  it.each([
    ["at the very start", 0],
    ["just before a run boundary", 4095],
    ["on a run boundary", 4096],
    ["just after a run boundary", 4097],
    ["in the middle", 4500],
    ["at the very end", 9000],
  ])("one character typed %s of a long text is one patch there", (_case, at) => {
    const next = `${LONG.slice(0, at)}X${LONG.slice(at)}`;
    expect(diffStoredText(characters(LONG), next, graphemes)).toEqual([{ from: at, to: at, insert: ["X"] }]);
    const back = diffStoredText(characters(next), LONG, graphemes);
    expect(back).toEqual([{ from: at, to: at + 1, insert: [] }]);
  });

  it.each([
    ["an emoji far before the edit", `😀${LONG}`, 5000],
    ["a letter with a combining mark far before the edit", `e\u0301${LONG}`, 5000],
    ["an emoji right at the edit", `${LONG.slice(0, 5000)}😀${LONG.slice(5000)}`, 5001],
  ])("with characters of several code units (%s) positions count characters", (_case, current, at) => {
    const chars = graphemes(current);
    const next = [...chars.slice(0, at), "X", ...chars.slice(at)].join("");
    expect(diffStoredText(characters(current), next, graphemes)).toEqual([{ from: at, to: at, insert: ["X"] }]);
  });

  it.each([
    ["two separate edits", "<p>one</p><p>two</p>", "<p>One</p><p>twO</p>"],
    ["everything replaced", "<p>abc</p>", "<h1>xyz</h1>"],
    ["emptied", "<p>abc</p>", ""],
    ["from empty", "", "<p>new</p>"],
    ["a combining mark added to a letter", "<p>e</p>", "<p>e\u0301</p>"],
    ["a surrogate pair split in the middle of the text", "<p>a😀b</p>", "<p>a😁b</p>"],
    ["an emoji's second half changed after a long text", `${unrepeated(5000)}😀`, `${unrepeated(5000)}😁`],
    ["a combining mark added after a long text", `${unrepeated(5000)}e`, `${unrepeated(5000)}e\u0301`],
  ])("%s gives patches that rebuild the new text", (_case, current, next) => {
    expect(applyPatches(current, next)).toBe(next);
  });
});

describe("diffStoredText keeps tags and entities whole", () => {
  /** The text each patch takes out and puts in. */
  const edits = (current: string, next: string, caret?: number) =>
    diffStoredText(characters(current), next, graphemes, caret).map(({ from, to, insert }) => [graphemes(current).slice(from, to).join(""), insert.join("")]);
  it.each([
    ["one mark for another", "<p><em>end</em></p>", "<p><strong>end</strong></p>", [["<em>", "<strong>"], ["</em>", "</strong>"]]],
    ["a mark around a word", "<p>end</p>", "<p><em>end</em></p>", [["", "<em>"], ["", "</em>"]]],
    ["a second mark inside the first", "<p><em>end</em></p>", "<p><em><strong>end</strong></em></p>", [["", "<strong>"], ["", "</strong>"]]],
    ["a mark taken off", "<p><strong>end</strong></p>", "<p>end</p>", [["<strong>", ""], ["</strong>", ""]]],
    ["a block's kind changed", "<p>end</p>", "<h1>end</h1>", [["<p>", "<h1>"], ["</p>", "</h1>"]]],
    ["one entity for another", "<p>a&amp;b</p>", "<p>a&lt;b</p>", [["&amp;", "&lt;"]]],
    ["a letter typed before a tag", "<p>a<em>b</em></p>", "<p>ax<em>b</em></p>", [["", "x"]]],
  ])("%s: every patch takes out and puts in whole tags", (_case, current, next, expected) => {
    expect(edits(current, next)).toEqual(expected);
    expect(applyPatches(current, next)).toBe(next);
  });

  it("with the caret after the edit, a mark changed next to it is still whole", () => {
    const current = "<p>ab<em>c</em></p>";
    const next = "<p>ab<strong>c</strong></p>";
    expect(edits(current, next, "<p>ab<strong>c".length)).toEqual([["<em>", "<strong>"], ["</em>", "</strong>"]]);
  });
});

describe("diffStoredText with the caret where the edit ended", () => {
  it.each([
    // The typed character repeats the one after the caret: it is placed against the one before.
    ["a space typed before a space", "<p>ab cd</p>", "<p>ab  cd</p>", "<p>ab ".length - 1, { from: 5, to: 5, insert: [" "] }],
    ["a letter typed before the same letter", "<p>xk kz</p>", "<p>xkk kz</p>", "<p>xk".length + 1, { from: 5, to: 5, insert: ["k"] }],
    ["a letter at the end of a run of it", "<p>aaaa</p>", "<p>aaaaa</p>", "<p>aaaaa".length, { from: 7, to: 7, insert: ["a"] }],
    ["a space deleted before a space", "<p>ab  cd</p>", "<p>ab cd</p>", "<p>ab".length, { from: 5, to: 6, insert: [] }],
  ])("%s", (_case, current, next, caret, patch) => {
    expect(diffStoredText(characters(current), next, graphemes, caret)).toEqual([patch]);
    expect(applyPatches(current, next)).toBe(next);
  });
});

describe("mapEditOntoStored", () => {
  it.each([
    ["a stored form writes the new text", "<p>ab</p>", "<p>ab</p>", "<p>abc</p>", "<p>abc</p>"],
    ["markup read differently stays when the edit is elsewhere", "<p><b>x</b></p><p>other</p>", "<p><strong>x</strong></p><p>other</p>", "<p><strong>x</strong></p><p>other!</p>", "<p><b>x</b></p><p>other!</p>"],
    ["an unclosed mark stays when text is typed after it", "<p>a<em>b</p><p>c</p>", "<p>a<em>b</em></p><p>c</p>", "<p>a<em>b</em></p><p>cd</p>", "<p>a<em>b</p><p>cd</p>"],
    ["an edit between stretches read differently is carried between them", "<p><b>x</b></p>", "<p><strong>x</strong></p>", "<p><strong>xy</strong></p>", "<p><b>xy</b></p>"],
    ["an edit of a stretch read differently writes that stretch as shown", "<p>a<br>b</p>", "<p>a\nb</p>", "<p>a\tb</p>", "<p>a\tb</p>"],
    ["an edit before a stretch read differently keeps it", "<p>a</p><p><b>x</b></p>", "<p>a</p><p><strong>x</strong></p>", "<p>ab</p><p><strong>x</strong></p>", "<p>ab</p><p><b>x</b></p>"],
  ])("%s", (_case, stored, shown, next, expected) => {
    expect(mapEditOntoStored(stored, shown, next, graphemes)).toBe(expected);
  });
});

describe("writeStoredText", () => {
  it.each([
    ["<p>one</p><p>two</p>", "<p>One</p><p>two!</p><p>three</p>"],
    ["<p>abc</p>", ""],
    ["", "<p>first</p>"],
    ["<p>a😀b</p>", "<p>a😁b and é</p>"],
  ])("writes %j as %j", async (stored, next) => {
    await setupJazzTestSync();
    const me = await createJazzTestAccount({ isCurrentActiveAccount: true });
    const value = co.richText().create(stored, me);
    const notified: string[] = [];
    const stop = value.$jazz.raw.core.subscribe(() => notified.push(value.toString()), false);
    expect(writeStoredText(value, next)).toBe(stored !== next);
    stop();
    expect(value.toString()).toBe(next);
    // Subscribers hear of the write once, with all of it in.
    expect(notified).toEqual([next]);
  });
});

describe("writeStoredText keeps the value's character list as the value itself would read it", () => {
  /** A small deterministic pseudo-random sequence, so a failure can be replayed. */
  function randomSequence(seed: number) {
    let state = seed;
    return (below: number) => {
      state = (state * 1103515245 + 12345) % 2 ** 31;
      return state % below;
    };
  }
  const PIECES = ["a", "b", "<p>", "</p>", "é", "😀", " ", "xyz", "\n"];

  /** An edit of `text`: a few characters removed and a few inserted at a random place. */
  function randomEdit(text: string, random: (below: number) => number): string {
    const chars = graphemes(text);
    const at = random(chars.length + 1);
    const removed = random(3) === 0 ? random(Math.min(4, chars.length - at) + 1) : 0;
    const inserted = Array.from({ length: random(3) }, () => PIECES[random(PIECES.length)]).join("");
    return [...chars.slice(0, at), inserted, ...chars.slice(at + removed)].join("");
  }

  type RawWithLists = { entries(): unknown[]; entriesUncached(): unknown[] };

  it.each([
    ["typing into a note", "<p>hello world</p>", 1],
    ["editing an empty note", "", 2],
    ["edits at the very start", "<p>x</p>", 3],
  ])("%s", async (_case, stored, seed) => {
    await setupJazzTestSync();
    const me = await createJazzTestAccount({ isCurrentActiveAccount: true });
    const value = co.richText().create(stored, me);
    const raw = value.$jazz.raw as unknown as RawWithLists;
    const random = randomSequence(seed);
    let text = stored;
    for (let i = 0; i < 120; i++) {
      text = i % 10 === 0 ? `${PIECES[random(PIECES.length)]}${text}` : randomEdit(text, random);
      writeStoredText(value, text);
      expect(raw.entries()).toEqual(raw.entriesUncached());
      expect(value.toString()).toBe(text);
    }
  });

  it("the value's own positions stay right after writes that edit its character list in place", async () => {
    await setupJazzTestSync();
    const me = await createJazzTestAccount({ isCurrentActiveAccount: true });
    const value = co.richText().create("<p>abc</p>", me);
    writeStoredText(value, "<p>abcd</p>");
    // The value looks characters up by position in a table it keeps per character list.
    const beforeA = value.posBefore(4);
    writeStoredText(value, "<p>XYabcd</p>");
    expect(value.idxBefore(beforeA!)).toBe(5);
    value.deleteRange({ from: 5, to: 6 });
    expect(value.toString()).toBe("<p>XYbcd</p>");
  });

  it("a change from another device in between is read back before the next write", async () => {
    const { me, other, group } = await twoDevices();
    const mine = co.richText().create("<p>shared text</p>", group);
    await me.$jazz.waitForAllCoValuesSync();
    const theirs = await co.richText().load(mine.$jazz.id, { loadAs: other });
    if (!theirs.$isLoaded) throw new Error("the other device could not load the value");
    writeStoredText(theirs, "<p>their shared text</p>");
    await other.$jazz.waitForAllCoValuesSync();
    await vi.waitFor(() => expect(mine.toString()).toBe("<p>their shared text</p>"));
    writeStoredText(mine, "<p>their shared text!</p>");
    const raw = mine.$jazz.raw as unknown as RawWithLists;
    expect(raw.entries()).toEqual(raw.entriesUncached());
    await me.$jazz.waitForAllCoValuesSync();
    await vi.waitFor(() => expect(theirs.toString()).toBe("<p>their shared text!</p>"));
  });

  // Insertions of one millisecond after one character are ordered by their sessions, so one
  // after the other device's "A" could be read behind it: each device writes second once.
  it.each([[0], [1]])(
    "an insertion typed between a character and another device's insertion of the same millisecond is read where it was typed (device %i second)",
    async (second) => {
      const { me, other, group } = await twoDevices();
      const created = co.richText().create("<p>x</p>", group);
      await me.$jazz.waitForAllCoValuesSync();
      const loaded = await co.richText().load(created.$jazz.id, { loadAs: other });
      if (!loaded.$isLoaded) throw new Error("the other device could not load the value");
      const [writesFirst, writesSecond] = second === 0 ? [loaded, created] : [created, loaded];
      const clock = vi.spyOn(Date, "now").mockReturnValue(Date.now());
      try {
        writeStoredText(writesFirst, "<p>xA</p>");
        await vi.waitFor(() => expect(writesSecond.toString()).toBe("<p>xA</p>"));
        // Typed between the two: after "x", where the other device's "A" also follows.
        writeStoredText(writesSecond, "<p>xBA</p>");
      } finally {
        clock.mockRestore();
      }
      const raw = writesSecond.$jazz.raw as unknown as RawWithLists;
      expect(raw.entries()).toEqual(raw.entriesUncached());
      await me.$jazz.waitForAllCoValuesSync();
      await other.$jazz.waitForAllCoValuesSync();
      expect(writesSecond.toString()).toBe("<p>xBA</p>");
      await vi.waitFor(() => expect(writesFirst.toString()).toBe("<p>xBA</p>"));
    },
  );
});

describe("writeStoredTextFrom", () => {
  it("an edit taken from what the editor saw keeps another device's change that came in meanwhile", async () => {
    const { me, other, group } = await twoDevices();
    const mine = co.richText().create("<p>Field notes</p><p>written offline</p>", group);
    await me.$jazz.waitForAllCoValuesSync();
    const seen = storedEntries(mine);
    const theirs = await co.richText().load(mine.$jazz.id, { loadAs: other });
    if (!theirs.$isLoaded) throw new Error("the other device could not load the value");
    writeStoredText(theirs, "<p>Field notes</p><p>written offline and by Grace</p>");
    await other.$jazz.waitForAllCoValuesSync();
    await vi.waitFor(() => expect(mine.toString()).toContain("by Grace"));

    // This editor has not shown the other device's words yet when its own edit is written.
    const written = writeStoredTextFrom(mine, seen, "<p>Field notes by Ada</p><p>written offline</p>");
    expect(written).toMatchObject({ written: true, unseen: true });
    expect(written.seen.text).toBe("<p>Field notes by Ada</p><p>written offline</p>");
    expect(written.seen.entries.map((entry) => entry.value).join("")).toBe(written.seen.text);
    expect(mine.toString()).toBe("<p>Field notes by Ada</p><p>written offline and by Grace</p>");
    await me.$jazz.waitForAllCoValuesSync();
    await vi.waitFor(() => expect(theirs.toString()).toBe("<p>Field notes by Ada</p><p>written offline and by Grace</p>"));

    // Once it has read the value again, its next edit starts from everything.
    const again = writeStoredTextFrom(mine, storedEntries(mine), "<p>Field notes by Ada</p><p>written offline and by Grace!</p>");
    expect(again.unseen).toBe(false);
    expect(mine.toString()).toBe("<p>Field notes by Ada</p><p>written offline and by Grace!</p>");
  });
});

describe("writeStoredTextFrom with another device's edit at the same place", () => {
  it.each([
    ["into a value that starts empty", "", "<p>Ada</p>", "<p>B</p>", ["<p>Ada</p><p>B</p>", "<p>B</p><p>Ada</p>"]],
    ["at the very start of a value", "<p>x</p>", "<p>Ada</p><p>x</p>", "<p>B</p><p>x</p>", ["<p>Ada</p><p>B</p><p>x</p>", "<p>B</p><p>Ada</p><p>x</p>"]],
    ["after the same character", "<p>x</p>", "<p>xAda</p>", "<p>xB</p>", ["<p>xAdaB</p>", "<p>xBAda</p>"]],
  ])("insertions %s keep their order on both devices", async (_case, stored, mineNext, theirsNext, merged) => {
    const { me, other, group } = await twoDevices();
    const mine = co.richText().create(stored, group);
    await me.$jazz.waitForAllCoValuesSync();
    const theirs = await co.richText().load(mine.$jazz.id, { loadAs: other });
    if (!theirs.$isLoaded) throw new Error("the other device could not load the value");
    // Both editors saw the same text and type at once; the other device's edit arrives first.
    const seen = storedEntries(mine);
    writeStoredText(theirs, theirsNext);
    await other.$jazz.waitForAllCoValuesSync();
    await vi.waitFor(() => expect(mine.toString()).not.toBe(stored));
    writeStoredTextFrom(mine, seen, mineNext);
    expect(merged).toContain(mine.toString());
    const raw = mine.$jazz.raw as unknown as { entries(): unknown[]; entriesUncached(): unknown[] };
    expect(raw.entries()).toEqual(raw.entriesUncached());
    await me.$jazz.waitForAllCoValuesSync();
    await vi.waitFor(() => expect(theirs.toString()).toBe(mine.toString()));
  });
});

describe("recreateSteps", () => {
  const schema = getRichTextSchema();
  const doc = (html: string) => parseStoredHtml(html, schema);

  it.each([
    ["<p>abc</p>", "<p>abc</p><p>new</p>"],
    ["<p>abc</p><p>def</p>", "<p>def</p>"],
    ["<p>aaa</p>", "<p>aaaa</p>"],
    ["<ul><li><p>one</p></li></ul>", "<ol><li><p>one</p></li></ol>"],
    ["<p>x</p>", "<h2>x</h2><pre><code>y</code></pre>"],
    ["<p></p><p>x</p>", "<p>a</p><p>x</p>"],
    ["<p>a</p><p>x</p>", "<p></p><p>x</p>"],
  ])("turns %j into %j", (from, to) => {
    const transform = new Transform(doc(from));
    for (const step of recreateSteps(doc(from), doc(to))) transform.step(step);
    expect(transform.doc.eq(doc(to))).toBe(true);
  });

  it.each([
    ["text added before and after it in the same paragraph", "<p>one two three</p>", "<p>zero one two three four</p>"],
    ["paragraphs added before and after its paragraph", "<p>a</p><p>one two three</p><p>b</p>", "<p>x</p><p>a</p><p>one two three</p><p>b</p><p>y</p>"],
    ["marks changed around it", "<p>one two three</p>", "<p><strong>one</strong> two <em>three</em></p>"],
    ["its paragraph split before it", "<p>one two three</p>", "<p>one</p><p> two three</p>"],
  ])("a caret between changes (%s) stays before the same text", (_case, from, to) => {
    const before = doc(from);
    let at = -1;
    before.descendants((node, pos) => {
      if (at < 0 && node.isText && node.text!.includes("two")) at = pos + node.text!.indexOf("two");
      return at < 0;
    });
    const transform = new Transform(before);
    for (const step of recreateSteps(before, doc(to))) transform.step(step);
    expect(transform.doc.eq(doc(to))).toBe(true);
    const mapped = transform.mapping.map(at, -1);
    expect(transform.doc.textBetween(mapped, mapped + 3)).toBe("two");
  });

  it("equal documents need no steps", () => {
    expect(recreateSteps(doc("<p>same</p>"), doc("<p>same</p>"))).toEqual([]);
  });
});

describe("createBlockSerializer", () => {
  const schema = getRichTextSchema();
  const NOTE =
    '<h1>Plan</h1><p>See <strong>this</strong></p><ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox" /><span></span></label><div><p>Call</p></div></li></ul><pre><code class="language-py">print(1)</code></pre><hr />';

  it.each([
    ["typing in the first block", (state: EditorState) => state.tr.insertText("!", 2)],
    ["joining two blocks", (state: EditorState) => state.tr.delete(5, 7)],
    ["removing every block but one", (state: EditorState) => state.tr.delete(0, state.doc.child(0).nodeSize)],
    ["emptying the note", (state: EditorState) => state.tr.delete(0, state.doc.content.size)],
  ])("after %s it writes what the whole-document serialiser writes", (_case, edit) => {
    const serialize = createBlockSerializer();
    let state = EditorState.create({ schema, doc: parseStoredHtml(NOTE, schema) });
    expect(serialize(state.doc)).toBe(NOTE);
    state = state.apply(edit(state));
    expect(serialize(state.doc)).toBe(serializeStoredHtml(state.doc));
  });
});

describe("createBlockSerializer offsetOf", () => {
  const schema = getRichTextSchema();
  it.each([
    ["the start of a paragraph", "<p>ab</p>", "ab", 0, "<p>"],
    ["inside bold text", "<p>a<strong>bc</strong>d</p>", "bc", 1, "<p>a<strong>b"],
    ["in the second block", "<h1>T</h1><p>xy</p>", "xy", 2, "<h1>T</h1><p>xy"],
    ["inside a list item", "<ul><li><p>one</p></li></ul><p>z</p>", "one", 2, "<ul><li><p>on"],
  ])("a position at %s, and back", (_case, stored, text, into, prefix) => {
    const document = parseStoredHtml(stored, schema);
    let pos = -1;
    document.descendants((node, at) => {
      if (pos < 0 && node.isText && node.text!.includes(text)) pos = at + node.text!.indexOf(text) + into;
      return pos < 0;
    });
    const serializer = createBlockSerializer();
    expect(serializer.offsetOf(document, pos)).toBe(prefix.length);
    expect(serializer.positionOf(document, prefix.length)).toBe(pos);
  });

  it.each([
    ["inside an opening tag", "<p>ab</p>", 2],
    ["inside a closing tag", "<p>ab</p>", 7],
    ["between two blocks", "<p>a</p><p>b</p>", 8],
  ])("an offset %s has no position", (_case, stored, offset) => {
    expect(createBlockSerializer().positionOf(parseStoredHtml(stored, schema), offset)).toBeUndefined();
  });
});

describe("offsetsBetween", () => {
  const toB = offsetsBetween("<p>xAy</p>", "<p>xBBy</p>");
  it.each([
    ["before the change", 4, 4],
    ["after a character the change replaced", 5, undefined],
    ["after the change", 6, 7],
    ["at the end", 10, 11],
  ])("an offset %s", (_case, offset, expected) => {
    expect(toB(offset)).toBe(expected);
  });

  it("the same text maps every offset to itself", () => {
    expect(offsetsBetween("<p>x</p>", "<p>x</p>")(3)).toBe(3);
  });
});

describe("createBlockSerializer prepared ahead of the first write", () => {
  const schema = getRichTextSchema();
  const NOTE = "<h1>Plan</h1><p>one</p><p>two</p><pre><code>three</code></pre><hr />";

  it.each([
    ["with time to spare, in one go", () => true, 1],
    ["with no time left, one block at a time", () => false, 5],
  ])("%s, and writes the same text afterwards", (_case, hasTime, calls) => {
    const serialize = createBlockSerializer();
    const doc = parseStoredHtml(NOTE, schema);
    const answers: boolean[] = [];
    while (answers.at(-1) !== true) answers.push(serialize.prepare(doc, hasTime));
    expect(answers).toHaveLength(calls);
    expect(serialize(doc)).toBe(NOTE);
  });

  it("a changed document prepares only its new blocks", () => {
    const serialize = createBlockSerializer();
    let state = EditorState.create({ schema, doc: parseStoredHtml(NOTE, schema) });
    while (!serialize.prepare(state.doc, () => false));
    state = state.apply(state.tr.insertText("!", 2));
    // One new block (the heading): done in the first call, which must do one block.
    expect(serialize.prepare(state.doc, () => false)).toBe(true);
    expect(serialize(state.doc)).toBe(serializeStoredHtml(state.doc));
  });
});

describe("inIdleTime", () => {
  it("runs the step again until it is done", async () => {
    let calls = 0;
    inIdleTime(() => ++calls === 3);
    await vi.waitFor(() => expect(calls).toBe(3));
  });

  it("stops when told, even from inside a step", async () => {
    let stoppedCalls = 0;
    const stop = inIdleTime(() => {
      stoppedCalls += 1;
      stop();
      return false;
    });
    // A later step that needs two turns: once it is done, the stopped one would have had its second turn.
    let laterCalls = 0;
    inIdleTime(() => ++laterCalls === 2);
    await vi.waitFor(() => expect(laterCalls).toBe(2));
    expect(stoppedCalls).toBe(1);
  });
});

import { describe, expect, it } from "vitest";
import { createNoteSearch, indexEntriesForNotes, type IndexableNote } from "./note-search";

const note = (id: string, html: string, deleted = false): IndexableNote => ({ id, html, deleted });

describe("indexEntriesForNotes", () => {
  it("keeps live notes with text, in order, with title and markdown content", () => {
    const entries = indexEntriesForNotes([
      note("a", "<h1>Meeting</h1><p>Agenda</p>"),
      note("b", "<p></p>"),
      note("c", "<h1>Gone</h1>", true),
      note("d", "<p>   </p>"),
      note("e", "<p>Plain first line. More.</p>"),
    ]);
    expect(entries.map((e) => e.id)).toEqual(["a", "e"]);
    expect(entries[0]).toEqual({ id: "a", title: "Meeting", content: "# Meeting\n\nAgenda" });
  });
});

const titled = (id: string, title: string, body = "") => note(id, `<h1>${title}</h1>${body ? `<p>${body}</p>` : ""}`);
const ids = (search: ReturnType<typeof createNoteSearch>, text: string) => search(text).map((e) => e.id);

describe("createNoteSearch", () => {
  const search = createNoteSearch(
    indexEntriesForNotes([
      titled("weekly", "Weekly sync", "Talk about the meeting room"),
      titled("meeting", "Meeting"),
      titled("meetingNotes", "Meeting notes from Monday"),
      titled("cyrillic", "Привет", "only cyrillic words"),
    ]),
  );

  it.each([
    ["two swapped neighbouring letters still find the short title", "meetign", "meeting"],
    ["accents and case are normalised away", "MÉETING", "meeting"],
    ["separators count as spaces", "weekly-sync", "weekly"],
  ])("%s", (_case, text, expectedFirst) => {
    expect(ids(search, text)[0]).toBe(expectedFirst);
  });

  it("a title prefix outranks a content match, the shorter title first", () => {
    const found = ids(search, "meeting");
    expect(found.slice(0, 2)).toEqual(["meeting", "meetingNotes"]);
    expect(found.indexOf("weekly")).toBeGreaterThan(1);
  });

  it.each([["!!!"], ["   "], ["Привет"]])("%j normalises to nothing and finds nothing", (text) => {
    expect(search(text)).toEqual([]);
  });

  it("each note is listed once", () => {
    const found = ids(search, "meeting");
    expect(new Set(found).size).toBe(found.length);
  });
});

describe("result limits", () => {
  const many = createNoteSearch(indexEntriesForNotes(Array.from({ length: 60 }, (_, i) => titled(`n${i}`, `Topic ${i}`))));

  it("the empty text lists the 50 newest entries in index order", () => {
    expect(ids(many, "")).toEqual(Array.from({ length: 50 }, (_, i) => `n${i}`));
  });

  it("a search text lists at most 20", () => {
    expect(many("topic")).toHaveLength(20);
  });
});

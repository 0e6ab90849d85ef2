import { describe, expect, it } from "vitest";
import { LoopbackSearchWorker } from "./loopback-search-worker";
import { createNoteSearch, IncrementalNoteIndex, indexEntriesForNotes, type IndexableNote, type NoteSearch } from "./note-search";
import { SearchWorkerClient } from "./searcher-parts";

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
const answerIds = async (search: NoteSearch, text: string) => (await search(text)).map((e) => e.id);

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

/** An index searching in the page, or in a worker (here in this thread) whose every message is copied. */
const placements: [string, () => IncrementalNoteIndex][] = [
  ["in the page", () => new IncrementalNoteIndex()],
  ["in the search worker", () => new IncrementalNoteIndex({ searcher: () => new SearchWorkerClient(new LoopbackSearchWorker()) })],
];

describe.each(placements)("IncrementalNoteIndex searching %s", (_placement, makeIndex) => {
  const start = () => [
    titled("a", "Meeting", "Room booking"),
    titled("b", "Budget review", "Quarter numbers"),
    titled("c", "Roadmap", "Launch in May"),
    titled("d", "Travel plan", "Trains to Lyon"),
  ];
  const rebuild = async (index: IncrementalNoteIndex, notes: IndexableNote[]) => {
    const { entries, converted } = await index.entries(notes);
    const { search, changes } = await index.update(entries);
    return { search, changes: { converted, upserted: changes.upserted, removed: changes.removed, rebuilt: changes.rebuilt } };
  };
  const queries = ["", "meeting", "meetign", "budget", "lyon", "launch", "ideas", "zzz"];

  it.each<[string, (notes: IndexableNote[]) => IndexableNote[], { converted: number; upserted: number; removed: number }]>([
    ["nothing changed", (n) => n, { converted: 0, upserted: 0, removed: 0 }],
    ["a body edited", (n) => n.map((x) => (x.id === "c" ? titled("c", "Roadmap", "Launch in June, then ideas") : x)), { converted: 1, upserted: 1, removed: 0 }],
    ["a title renamed", (n) => n.map((x) => (x.id === "a" ? titled("a", "Standup", "Room booking") : x)), { converted: 1, upserted: 1, removed: 0 }],
    ["a title renamed to tie with an unchanged one", (n) => n.map((x) => (x.id === "c" ? titled("c", "Budget prefer") : x)), { converted: 1, upserted: 1, removed: 0 }],
    ["a note deleted", (n) => n.map((x) => (x.id === "b" ? { ...x, deleted: true } : x)), { converted: 0, upserted: 0, removed: 1 }],
    ["a note emptied", (n) => n.map((x) => (x.id === "d" ? note("d", "<p></p>") : x)), { converted: 1, upserted: 0, removed: 1 }],
    ["a note gone from the list", (n) => n.filter((x) => x.id !== "a"), { converted: 0, upserted: 0, removed: 1 }],
    ["a new note first", (n) => [titled("e", "Ideas", "Meeting snacks"), ...n], { converted: 1, upserted: 1, removed: 0 }],
  ])("after %s it answers as a fresh index does, converting only what changed", async (_case, change, expected) => {
    const index = makeIndex();
    const first = await rebuild(index, start());
    expect(first.changes).toMatchObject({ converted: 4, rebuilt: true });
    const notes = change(start());
    const { search, changes } = await rebuild(index, notes);
    expect(changes).toEqual({ ...expected, rebuilt: false });
    const fresh = createNoteSearch(indexEntriesForNotes(notes));
    for (const text of queries) expect(await answerIds(search, text), text).toEqual(ids(fresh, text));
  });

  it("a note deleted and later restored is found again", async () => {
    const index = makeIndex();
    await rebuild(index, start());
    await rebuild(index, start().map((x) => (x.id === "d" ? { ...x, deleted: true } : x)));
    expect(await answerIds((await rebuild(index, start())).search, "lyon")).toEqual(["d"]);
  });

  it("edits of many notes at once rebuild the searcher from every entry", async () => {
    const notes = Array.from({ length: 300 }, (_, i) => titled(`n${i}`, `Topic ${i}`));
    const index = makeIndex();
    await rebuild(index, notes);
    const edited = notes.map((x, i) => (i < 250 ? titled(x.id, `Subject ${i}`) : x));
    const { search, changes } = await rebuild(index, edited);
    expect(changes).toMatchObject({ converted: 250, rebuilt: true });
    expect(await answerIds(search, "subject 7")).toEqual(ids(createNoteSearch(indexEntriesForNotes(edited)), "subject 7"));
  });

  it("the empty text lists the newest entries in the notes' current order, without asking the searcher", async () => {
    const index = makeIndex();
    await rebuild(index, start());
    const reordered = [titled("e", "Ideas"), ...start().reverse()];
    const { search } = await rebuild(index, reordered);
    const newest = search("");
    expect(Array.isArray(newest) && newest.map((e) => e.id)).toEqual(["e", "d", "c", "b", "a"]);
  });

  it("updates started together run one after the other, the later one winning", async () => {
    const index = makeIndex();
    const { entries: before } = await index.entries(start());
    const { entries: after } = await index.entries([titled("e", "Ideas", "Lyon trip"), ...start().slice(1)]);
    const [first, second] = await Promise.all([index.update(before), index.update(after)]);
    expect(await answerIds(second.search, "lyon")).toEqual(["e", "d"]);
    expect(first.changes.rebuilt).toBe(true);
    expect(second.changes).toMatchObject({ upserted: 1, removed: 1, rebuilt: false });
  });

  it("conversion yields to the page between notes and gives the same entries", async () => {
    let yields = 0;
    const index = new IncrementalNoteIndex({
      checkpoint: () => () => {
        yields += 1;
        return Promise.resolve();
      },
    });
    const { entries } = await index.entries(start());
    expect(yields).toBe(4);
    expect(entries).toEqual(indexEntriesForNotes(start()));
  });
});

import { describe, expect, it, vi } from "vitest";
import { memoryKeptEntries, type KeptEntries } from "./kept-entries";
import { createNoteSearch, IncrementalNoteIndex, indexEntriesForNotes, type IndexableNote, type NoteSearch } from "./note-search";
import { answerFromKeptFirst, textVersion } from "./note-search-index";

/** A note at a version, counting how often its HTML is read. */
function versioned(id: string, title: string, version: number, reads: Map<string, number>, deleted = false): IndexableNote {
  const html = `<h1>${title}</h1><p>About ${title.toLowerCase()}</p>`;
  return {
    id,
    deleted,
    version: `co_text_${id}:${version}`,
    html: () => {
      reads.set(id, (reads.get(id) ?? 0) + 1);
      return html;
    },
  };
}

const start = (reads: Map<string, number>) => [
  versioned("a", "Meeting", 3, reads),
  versioned("b", "Budget review", 5, reads),
  versioned("c", "Roadmap", 2, reads),
];

/** One launch of the page: a new index on the kept store, its first update over `notes`. */
async function launch(kept: KeptEntries, notes: IndexableNote[], onKeptError?: (error: unknown) => void) {
  const index = new IncrementalNoteIndex({ kept, onKeptError });
  const { entries, converted } = await index.entries(notes);
  const { search } = await index.update(entries);
  return { entries, converted, search };
}

const idsFor = async (search: (text: string) => unknown, text: string) => ((await search(text)) as { id: string }[]).map((e) => e.id);

describe("the search's converted notes kept between launches", () => {
  it.each<[string, (reads: Map<string, number>) => IndexableNote[], number, string[]]>([
    ["nothing changed", (r) => start(r), 0, []],
    ["one note edited (a new version)", (r) => start(r).map((n) => (n.id === "b" ? versioned("b", "Budget plan", 6, r) : n)), 1, ["b"]],
    ["a note added first", (r) => [versioned("d", "Travel", 1, r), ...start(r)], 1, ["d"]],
    ["a note deleted", (r) => start(r).map((n) => (n.id === "c" ? versioned("c", "Roadmap", 2, r, true) : n)), 0, []],
    ["a note gone from the list", (r) => start(r).slice(1), 0, []],
  ])("a later launch after %s converts and reads only what changed, and answers as a fresh index", async (_, later, converted, read) => {
    const kept = memoryKeptEntries();
    const first = await launch(kept, start(new Map()));
    expect(first.converted).toBe(3);
    expect(kept.saved).toBe(1);

    const reads = new Map<string, number>();
    const notes = later(reads);
    // What a build asks before it reads a note's HTML: the notes whose HTML the conversion reads.
    const asked = new IncrementalNoteIndex({ kept });
    const readsHtml = await Promise.all(notes.map((note) => asked.readsHtml(note)));
    expect(notes.filter((_, i) => readsHtml[i]).map((note) => note.id).sort()).toEqual(read);
    const next = await launch(kept, notes);
    expect(next.converted).toBe(converted);
    expect([...reads.keys()].sort()).toEqual(read);
    const fresh = createNoteSearch(indexEntriesForNotes(notes));
    for (const text of ["", "meeting", "budget", "plan", "travel", "roadmap"]) {
      expect(await idsFor(next.search, text), text).toEqual(fresh(text).map((e) => e.id));
    }
  });

  it("saves only after a change, and what it saved is the notes of the last update", async () => {
    const kept = memoryKeptEntries();
    await launch(kept, start(new Map()));
    await launch(kept, start(new Map()));
    expect(kept.saved).toBe(1);
    await launch(kept, start(new Map()).slice(0, 2));
    expect(kept.saved).toBe(2);
    expect([...(await kept.load()).keys()]).toEqual(["a", "b"]);
  });

  it("a note whose text version is unchanged but that was restored from deletion is converted again", async () => {
    const kept = memoryKeptEntries();
    await launch(kept, start(new Map()).map((n) => (n.id === "a" ? { ...n, deleted: true } : n)));
    const reads = new Map<string, number>();
    const next = await launch(kept, start(reads));
    expect(next.converted).toBe(1);
    expect(await idsFor(next.search, "meeting")).toEqual(["a"]);
  });

  it("a store that cannot be read is reported and every note is converted", async () => {
    const errors: unknown[] = [];
    const broken: KeptEntries = {
      load: () => Promise.reject(new Error("store closed")),
      save: () => Promise.reject(new Error("store closed")),
    };
    const result = await launch(broken, start(new Map()), (error) => errors.push(error));
    expect(result.converted).toBe(3);
    expect(await idsFor(result.search, "roadmap")).toEqual(["c"]);
    await Promise.resolve();
    expect(errors.map((e) => (e as Error).message)).toEqual(["store closed", "store closed"]);
  });
});

describe("a later launch's first answers, from the kept entries before the notes are read", () => {
  it("answers from the last launch's notes at once, then hands over the notes as they are now", async () => {
    const kept = memoryKeptEntries();
    await launch(kept, start(new Map()));
    // Since then: "Roadmap" deleted elsewhere, "Travel" written first.
    const reads = new Map<string, number>();
    const now = [versioned("d", "Travel", 1, reads), ...start(reads).map((n) => (n.id === "c" ? { ...n, deleted: true } : n))];
    const index = new IncrementalNoteIndex({ kept });
    let readNotes = () => undefined as void;
    const notesRead = new Promise<void>((resolve) => (readNotes = resolve));
    const fresher: NoteSearch[] = [];
    const failed: unknown[] = [];
    const early = await answerFromKeptFirst(
      index,
      now.map((n) => n.id),
      async () => {
        await notesRead;
        const { entries } = await index.entries(now);
        return (await index.update(entries)).search;
      },
      (search) => fresher.push(search),
      (error) => failed.push(error),
    );
    expect(early).not.toBeNull();
    expect(reads.size, "no note's text is read for the first answers").toBe(0);
    const snapshot = createNoteSearch(indexEntriesForNotes(start(new Map())));
    for (const text of ["", "roadmap", "meeting", "travel"]) {
      expect(await idsFor(early!, text), text).toEqual(snapshot(text).map((e) => e.id));
    }
    expect(fresher).toEqual([]);

    readNotes();
    await vi.waitFor(() => expect(fresher).toHaveLength(1));
    const fresh = createNoteSearch(indexEntriesForNotes(now));
    for (const text of ["", "roadmap", "meeting", "travel"]) {
      expect(await idsFor(fresher[0]!, text), text).toEqual(fresh(text).map((e) => e.id));
    }
    expect(failed).toEqual([]);
  });

  it("starts nothing where none of the listed notes is kept (a first launch)", async () => {
    const index = new IncrementalNoteIndex({ kept: memoryKeptEntries() });
    const fromNotes = vi.fn(async () => createNoteSearch([]));
    expect(await answerFromKeptFirst(index, ["a", "b"], fromNotes, () => undefined, () => undefined)).toBeNull();
    expect(fromNotes).not.toHaveBeenCalled();
  });
});

describe("textVersion", () => {
  const text = (sessions: Record<string, number> | null) => ({
    $jazz: { id: "co_text", raw: sessions ? { core: { knownState: () => ({ sessions }) } } : undefined },
  });

  it.each([
    ["one session", { s1: 4 }, "co_text:4"],
    ["the transactions of every session", { s1: 4, s2: 3 }, "co_text:7"],
    ["no transactions yet", {}, "co_text:0"],
  ])("counts %s", (_, sessions, version) => {
    expect(textVersion(text(sessions))).toBe(version);
  });

  it("changes with a transaction in any session, and is unknown where the sync layer does not tell", () => {
    expect(textVersion(text({ s1: 4, s2: 3 }))).not.toBe(textVersion(text({ s1: 4, s2: 4 })));
    expect(textVersion(text(null))).toBeUndefined();
  });
});

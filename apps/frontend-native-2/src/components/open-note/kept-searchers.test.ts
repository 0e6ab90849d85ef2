import { describe, expect, it, vi } from "vitest";
import { memoryKeptEntries } from "./kept-entries";
import { memoryKeptSearchers, titlesScope, type KeptSearchers } from "./kept-searchers";
import { LoopbackSearchWorker } from "./loopback-search-worker";
import { createNoteSearch, EMPTY_QUERY_ROWS, IncrementalNoteIndex, type NoteObjInIndex, type NoteSearch } from "./note-search";
import { answerFromKeptFirst } from "./note-search-index";
import { packSnapshot, unpackSnapshot } from "./packed-snapshot";
import { IncrementalSearcher } from "./note-searcher";
import { SearchWorkerClient } from "./searcher-parts";

const TOPICS = ["Meeting", "Budget review", "Roadmap", "Travel plan", "Garden", "Invoice", "Hiring", "Retro"];
/** Notes enough that the searcher's updates and rebuilds both come into play. */
const entries: NoteObjInIndex[] = Array.from({ length: 40 }, (_, i) => {
  const title = `${TOPICS[i % TOPICS.length]} ${i}`;
  return { id: `n${i}`, title, content: `# ${title}\n\nAbout ${TOPICS[(i * 3) % TOPICS.length]!.toLowerCase()} in week ${i}` };
});
const copies = (list: readonly NoteObjInIndex[]) => list.map((entry) => ({ ...entry }));
const QUERIES = ["meeting", "meetign", "budget 1", "week 3", "garden", "zzz", "travel plan 35"];
const idsOf = (rows: readonly NoteObjInIndex[]) => rows.map((row) => row.id);

async function sameAnswersAsFresh(search: (text: string) => NoteObjInIndex[] | Promise<NoteObjInIndex[]>, list: readonly NoteObjInIndex[]) {
  const fresh = createNoteSearch(list);
  for (const text of QUERIES) expect(idsOf(await search(text)), text).toEqual(idsOf(fresh(text)));
}

/** A searcher built from `list` and restored, as a later launch restores it, in a searcher of its own. */
function restoredFrom(list: readonly NoteObjInIndex[], before?: (searcher: IncrementalSearcher) => void) {
  const built = new IncrementalSearcher();
  built.update(idsOf(list), list);
  before?.(built);
  const snapshot = structuredClone(built.snapshot()!);
  const restored = new IncrementalSearcher();
  restored.restore(snapshot);
  return restored;
}

describe("IncrementalSearcher restored from a snapshot", () => {
  it("answers as a searcher built from the same entries", async () => {
    await sameAnswersAsFresh((text) => restoredFrom(entries).find(text), entries);
  });

  it("answers as a fresh build after it had taken updates before the snapshot", async () => {
    const edited = entries.map((entry, i) => (i % 10 === 0 ? { ...entry, content: `${entry.content} lantern` } : entry)).slice(1);
    const restored = restoredFrom(entries, (searcher) => searcher.update(idsOf(edited), edited.filter((e, i) => e !== entries[i + 1])));
    await sameAnswersAsFresh((text) => restored.find(text), edited);
  });

  it.each<[string, (list: NoteObjInIndex[]) => NoteObjInIndex[], { upserted: number; removed: number; rebuilt: boolean }]>([
    ["the same notes, as new objects: nothing to index", (list) => copies(list), { upserted: 0, removed: 0, rebuilt: false }],
    [
      "one note edited and one gone: only those",
      (list) => copies(list).map((e) => (e.id === "n4" ? { ...e, content: "# Garden 4\n\nTulips and lanterns" } : e)).filter((e) => e.id !== "n9"),
      { upserted: 1, removed: 1, rebuilt: false },
    ],
  ])("the first update after the restore, %s", async (_case, change, expected) => {
    const restored = restoredFrom(entries);
    const next = change(entries);
    expect(restored.update(idsOf(next), next)).toEqual(expected);
    await sameAnswersAsFresh((text) => restored.find(text), next);
  });
});

/** A launch of the page: a search worker on the kept searchers, and an index that brings it to `list`. */
async function launch(kept: KeptSearchers, scope: string, list: readonly NoteObjInIndex[]) {
  const worker = new LoopbackSearchWorker({ kept });
  const index = new IncrementalNoteIndex({ searcher: () => new SearchWorkerClient(worker, undefined, scope) });
  return index.update(list);
}

describe("the search worker's searcher kept between launches", () => {
  it.each<[string, string, boolean]>([
    ["a later launch of the same workspace restores it instead of building", "me/ws", false],
    ["another workspace builds its own", "me/other", true],
  ])("%s", async (_case, laterScope, rebuilt) => {
    const kept = memoryKeptSearchers();
    const first = await launch(kept, "me/ws", entries);
    expect(first.changes).toMatchObject({ rebuilt: true, inWorker: true });
    expect(kept.saved, "the searcher and the one over its titles").toEqual(["me/ws", titlesScope("me/ws")]);
    const later = await launch(kept, laterScope, copies(entries));
    expect(later.changes).toMatchObject({ rebuilt, upserted: rebuilt ? entries.length : 0 });
    await sameAnswersAsFresh(later.search, entries);
  });

  it("a launch that changes nothing keeps nothing again", async () => {
    const kept = memoryKeptSearchers();
    await launch(kept, "me/ws", entries);
    await launch(kept, "me/ws", copies(entries));
    expect(kept.saved).toEqual(["me/ws", titlesScope("me/ws")]);
  });

  it.each<[string, KeptSearchers]>([
    ["cannot be read", { load: () => Promise.reject(new Error("store closed")), save: () => Promise.resolve() }],
    ["is not a searcher", { load: async () => ({ updatesSinceRebuild: 0, memento: [42] }), save: () => Promise.resolve() }],
  ])("a kept searcher that %s is built afresh, with the same answers", async (_case, kept) => {
    const { changes, search } = await launch(kept, "me/ws", entries);
    expect(changes).toMatchObject({ rebuilt: true, inWorker: true });
    await sameAnswersAsFresh(search, entries);
  });
});

// Since the last launch: n3 deleted elsewhere (gone from the list), n40 written first.
const listed = ["n40", ...idsOf(entries).filter((id) => id !== "n3")];
const now = [{ id: "n40", title: "Lantern festival", content: "# Lantern festival\n\nIn the garden" }, ...copies(entries).filter((e) => e.id !== "n3")];

describe("a later launch's first answers, from the searcher the worker kept", () => {
  /** The second launch's index on the kept searchers, the kept entries counting their loads. */
  async function laterLaunch() {
    const kept = memoryKeptSearchers();
    const keptEntries = memoryKeptEntries();
    await launch(kept, "me/ws", entries);
    const loads = vi.spyOn(keptEntries, "load");
    const worker = new LoopbackSearchWorker({ kept });
    const index = new IncrementalNoteIndex({ searcher: () => new SearchWorkerClient(worker, undefined, "me/ws"), kept: keptEntries });
    return { worker, index, loads, keptEntries };
  }


  it("answers once the worker has read it, staging nothing and reading no kept entries, then hands over the notes as they are now", async () => {
    const { worker, index, loads } = await laterLaunch();
    let readNotes = () => undefined as void;
    const notesRead = new Promise<void>((resolve) => (readNotes = resolve));
    const fresher: NoteSearch[] = [];
    const early = await answerFromKeptFirst(
      index,
      listed,
      async () => {
        await notesRead;
        return (await index.update(now)).search;
      },
      (search) => fresher.push(search),
      (error) => expect.fail(String(error)),
    );
    expect(early).not.toBeNull();
    // The last launch's notes, less the one no longer listed; the new one is not known yet.
    const before = entries.filter((e) => e.id !== "n3");
    expect(idsOf((await early!("")) as NoteObjInIndex[])).toEqual(idsOf(before.slice(0, EMPTY_QUERY_ROWS)));
    const snapshot = createNoteSearch(entries);
    for (const text of [...QUERIES, "meeting 3", "lantern"]) {
      const rows = await early!(text);
      expect(idsOf(rows), text).toEqual(idsOf(snapshot(text)).filter((id) => id !== "n3"));
      // The rows are whole entries, though the page holds none yet.
      for (const row of rows) expect(row).toEqual(entries.find((e) => e.id === row.id));
    }
    expect(worker.requests.map((request) => request.kind).filter((kind) => kind === "stage" || kind === "update")).toEqual([]);
    expect(loads).not.toHaveBeenCalled();

    readNotes();
    await vi.waitFor(() => expect(fresher).toHaveLength(1));
    await sameAnswersAsFresh(fresher[0]!, now);
    expect(idsOf(await fresher[0]!("lantern"))).toEqual(["n40"]);
  });

  it("answers from the page over the kept entries once the worker breaks", async () => {
    const { worker, index, keptEntries } = await laterLaunch();
    await keptEntries.save(new Map(entries.map((e) => [e.id, { version: `${e.id}:1`, deleted: false, entry: e }])));
    const early = await answerFromKeptFirst(index, listed, () => new Promise<NoteSearch>(() => undefined), () => undefined, () => undefined);
    expect(early).not.toBeNull();
    worker.crash("worker ran out of memory");
    const snapshot = createNoteSearch(entries.filter((e) => e.id !== "n3"));
    for (const text of QUERIES) expect(idsOf(await early!(text)), text).toEqual(idsOf(snapshot(text)));
  });

  it("a worker that kept no searcher leaves the first answers to the kept entries", async () => {
    const keptEntries = memoryKeptEntries(entries.map((e) => [e.id, { version: `${e.id}:1`, deleted: false, entry: e }]));
    const worker = new LoopbackSearchWorker({ kept: memoryKeptSearchers() });
    const index = new IncrementalNoteIndex({ searcher: () => new SearchWorkerClient(worker, undefined, "me/ws"), kept: keptEntries });
    expect(await index.keptSearch(listed)).toBeNull();
    const early = await answerFromKeptFirst(index, listed, () => new Promise<NoteSearch>(() => undefined), () => undefined, () => undefined);
    expect(worker.requests.some((request) => request.kind === "update")).toBe(true);
    await sameAnswersAsFresh(early!, entries.filter((e) => e.id !== "n3"));
  });
});

describe("the searcher over the titles alone, kept beside the searcher", () => {
  const titlesOf = (list: readonly NoteObjInIndex[]) => list.map((e) => ({ id: e.id, title: e.title, content: "" }));

  it("restores only as the texts it indexes, packed or not", async () => {
    const titles = new IncrementalSearcher("title");
    titles.update(idsOf(entries), titlesOf(entries));
    const packed = await unpackSnapshot(packSnapshot(titles.snapshot()!));
    const restored = new IncrementalSearcher("title");
    restored.restore(packed);
    const fresh = new IncrementalSearcher("title");
    fresh.update(idsOf(entries), titlesOf(entries));
    for (const text of QUERIES) expect(idsOf(restored.find(text)), text).toEqual(idsOf(fresh.find(text)));
    expect(() => new IncrementalSearcher().restore(packed)).toThrow("The kept searcher indexes other texts");
    expect(() => new IncrementalSearcher("title").restore(restoredFrom(entries).snapshot()!)).toThrow("The kept searcher indexes other texts");
  });

  /** A later launch: the titles' worker and the whole searcher's worker, each answering when `deliver` is called. */
  async function laterLaunch(list = entries) {
    const kept = memoryKeptSearchers();
    await launch(kept, "me/ws", list);
    const whole = new LoopbackSearchWorker({ kept, auto: false });
    const titles = new LoopbackSearchWorker({ kept, auto: false });
    const index = new IncrementalNoteIndex({
      searcher: () => new SearchWorkerClient(whole, undefined, "me/ws"),
      titles: () => new SearchWorkerClient(titles, undefined, "me/ws", true),
      kept: memoryKeptEntries(),
    });
    return { whole, titles, index };
  }

  /** Lets a loopback worker answer until the promise settles. */
  async function answered<T>(worker: LoopbackSearchWorker, promise: Promise<T>): Promise<T> {
    let done = false;
    void promise.finally(() => (done = true)).catch(() => undefined);
    for (let i = 0; i < 100 && !done; i++) {
      worker.deliver();
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    return promise;
  }

  it("answers first from the titles while the whole searcher is read, then hands over the whole one and at last the notes as they are now", async () => {
    const { whole, titles, index } = await laterLaunch();
    const fresher: NoteSearch[] = [];
    let readNotes = (_search: NoteSearch) => undefined as void;
    const fromNotes = new Promise<NoteSearch>((resolve) => (readNotes = resolve));
    const early = await answered(titles, answerFromKeptFirst(index, listed, () => fromNotes, (s) => fresher.push(s), (e) => expect.fail(String(e))));
    expect(early?.partial).toBe(true);
    const titleOnly = createNoteSearch(titlesOf(entries).map((e) => ({ ...e, content: e.title })));
    for (const text of ["meeting", "travel plan 35", "week 3"]) {
      const rows = await answered(titles, Promise.resolve(early!(text)));
      expect(idsOf(rows), text).toEqual(idsOf(titleOnly(text)).filter((id) => id !== "n3"));
    }
    expect(idsOf((await early!("")) as NoteObjInIndex[])).toEqual(idsOf(entries).filter((id) => id !== "n3"));
    expect(fresher).toEqual([]);

    await answered(whole, vi.waitFor(() => expect(fresher).toHaveLength(1)));
    expect(fresher[0]!.partial).toBeFalsy();
    expect(idsOf(await answered(whole, Promise.resolve(fresher[0]!("week 3"))))).toEqual(idsOf(createNoteSearch(entries)("week 3")).filter((id) => id !== "n3"));
    expect(titles.terminated, "the titles' worker is ended once the whole searcher answers").toBe(true);

    readNotes(createNoteSearch(now));
    await vi.waitFor(() => expect(fresher).toHaveLength(2));
  });

  it("the notes as they are now are not replaced by the whole kept searcher read after them", async () => {
    const { whole, titles, index } = await laterLaunch();
    const fresh = createNoteSearch(now);
    const fresher: NoteSearch[] = [];
    const early = await answered(titles, answerFromKeptFirst(index, listed, async () => fresh, (s) => fresher.push(s), () => undefined));
    expect(early?.partial).toBe(true);
    await vi.waitFor(() => expect(fresher).toEqual([fresh]));
    await answered(whole, vi.waitFor(() => expect(titles.terminated).toBe(true)));
    expect(fresher).toEqual([fresh]);
  });

  it("a whole searcher read before the titles answers by itself", async () => {
    const { whole, titles, index } = await laterLaunch();
    const early = await answered(whole, answerFromKeptFirst(index, listed, () => new Promise<NoteSearch>(() => undefined), () => undefined, () => undefined));
    expect(early?.partial).toBeFalsy();
    expect(titles.terminated).toBe(true);
  });

  it("an update of this launch ends the titles' worker, whether or not its titles ever answered", async () => {
    const { whole, titles, index } = await laterLaunch();
    await answered(whole, index.update(now));
    expect(titles.terminated).toBe(true);
    expect(await index.keptTitleSearch(listed)).toBeNull();
  });
});

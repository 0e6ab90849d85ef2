import { describe, expect, it } from "vitest";
import { memoryKeptSearchers, type KeptSearchers } from "./kept-searchers";
import { LoopbackSearchWorker } from "./loopback-search-worker";
import { createNoteSearch, IncrementalNoteIndex, type NoteObjInIndex } from "./note-search";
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
    expect(kept.saved).toBe(1);
    const later = await launch(kept, laterScope, copies(entries));
    expect(later.changes).toMatchObject({ rebuilt, upserted: rebuilt ? entries.length : 0 });
    await sameAnswersAsFresh(later.search, entries);
  });

  it("a launch that changes nothing keeps nothing again", async () => {
    const kept = memoryKeptSearchers();
    await launch(kept, "me/ws", entries);
    await launch(kept, "me/ws", copies(entries));
    expect(kept.saved).toBe(1);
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

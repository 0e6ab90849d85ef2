import { Memento } from "@m31coding/fuzzy-search";
import { describe, expect, it } from "vitest";
import { memoryKeptSearchers } from "./kept-searchers";
import { createNoteSearch, type NoteObjInIndex } from "./note-search";
import { IncrementalSearcher, type SearcherSnapshot } from "./note-searcher";
import { DamagedSnapshot, packSnapshot, UnpackableSnapshot, unpackSnapshot } from "./packed-snapshot";

const WORDS = ["ledger", "harbor", "lantern", "orchard", "copper", "Überweisung", "日本語のメモ", "emoji 🦊 note"];
const entries: NoteObjInIndex[] = Array.from({ length: 60 }, (_, i) => ({
  id: `n${i}`,
  title: `${WORDS[i % WORDS.length]} ${i}`,
  content: `# ${WORDS[i % WORDS.length]} ${i}\n\n${WORDS[(i * 3) % WORDS.length]} and ${WORDS[(i * 5) % WORDS.length]} in week ${i}`,
}));
const QUERIES = ["ledger", "ledgre", "harbor 1", "week 3", "🦊", "überweisung", "日本", "zzz"];
const idsOf = (rows: readonly NoteObjInIndex[]) => rows.map((row) => row.id);

function builtSearcher(list = entries): IncrementalSearcher {
  const searcher = new IncrementalSearcher();
  searcher.update(idsOf(list), list);
  return searcher;
}

/** The library's own memento of the searcher, every part in it: what a snapshot held before parts were derived. */
function fullSnapshot(searcher: IncrementalSearcher): SearcherSnapshot {
  const memento = new Memento();
  (searcher as unknown as { searcher: { save(m: Memento): void } }).searcher.save(memento);
  return { updatesSinceRebuild: 0, memento: memento.objects };
}

function expectSameAnswers(searcher: IncrementalSearcher, list = entries) {
  const fresh = createNoteSearch(list);
  for (const text of QUERIES) expect(idsOf(searcher.find(text)), text).toEqual(idsOf(fresh(text)));
}

const sample = (): SearcherSnapshot => ({
  updatesSinceRebuild: 3,
  derived: { termIndexes: [4], terms: [] },
  memento: [
    "",
    "plain",
    "ünïcødé 🦊 \u0000 end",
    0,
    -0,
    1.5,
    Number.MAX_SAFE_INTEGER,
    Number.NaN,
    Number.NEGATIVE_INFINITY,
    null,
    undefined,
    true,
    false,
    new Int32Array(0),
    new Int32Array([1, -2, 2147483647, -2147483648]),
    [],
    [[1, "two", [null]], { id: "a", title: "T", content: "C" }],
    new Map<unknown, unknown>([
      ["k", 1],
      ["j", new Int32Array([7])],
    ]),
    { nested: { deeper: [new Int32Array([3, 4])] }, "": "empty key" },
  ],
});

describe("a packed searcher snapshot", () => {
  it("reads back every kind of value it holds", async () => {
    const snapshot = sample();
    const back = await unpackSnapshot(packSnapshot(snapshot));
    expect(back).toEqual(snapshot);
    expect(Object.is(back.memento[4], -0)).toBe(true);
    expect(back.memento[14]).toBeInstanceOf(Int32Array);
  });

  it("is a copy made at the call: later changes to the snapshot's parts are not in it", async () => {
    const snapshot = sample();
    const packed = packSnapshot(snapshot);
    (snapshot.memento[14] as Int32Array)[0] = 99;
    (snapshot.memento[16] as unknown[]).push("later");
    expect((await unpackSnapshot(packed)).memento).toEqual(sample().memento);
  });

  it('keeps a "__proto__" key as an own property, not as the object\'s prototype', async () => {
    const object = JSON.parse('{"__proto__": {"polluted": true}, "id": "x"}') as Record<string, unknown>;
    const [back] = (await unpackSnapshot(packSnapshot({ updatesSinceRebuild: 0, memento: [object] }))).memento as Record<string, unknown>[];
    expect(Object.getPrototypeOf(back)).toBe(Object.prototype);
    expect(Object.keys(back!)).toEqual(["__proto__", "id"]);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
  });

  it.each<[string, unknown]>([
    ["a date", new Date(0)],
    ["another typed array", new Float32Array(2)],
    ["an instance of a class", new (class Entry {})()],
    ["a function", () => 1],
  ])("refuses %s, and the kept searchers then store the snapshot as it is", async (_case, part) => {
    const snapshot: SearcherSnapshot = { updatesSinceRebuild: 0, memento: ["before", [part]] };
    expect(() => packSnapshot(snapshot)).toThrow(UnpackableSnapshot);
    if (typeof part === "function") return;
    const kept = memoryKeptSearchers();
    await kept.save("me/ws", snapshot);
    expect(await kept.load("me/ws")).toEqual(snapshot);
  });

  it("refuses a packed snapshot cut short at any length", async () => {
    const bytes = new Uint8Array(await packSnapshot(sample()).arrayBuffer());
    for (let length = 0; length < bytes.length; length++) {
      await expect(unpackSnapshot(new Blob([bytes.subarray(0, length)])), `cut at ${length}`).rejects.toThrow(DamagedSnapshot);
    }
    await expect(unpackSnapshot(new Blob([bytes, new Uint8Array([0])]))).rejects.toThrow(DamagedSnapshot);
  });

  it("reads a snapshot with any one byte changed as a snapshot, or refuses it as damaged", async () => {
    const bytes = new Uint8Array(await packSnapshot(sample()).arrayBuffer());
    for (let at = 0; at < bytes.length; at++) {
      const changed = bytes.slice();
      changed[at] ^= 0xff;
      const outcome: SearcherSnapshot | Error = await unpackSnapshot(new Blob([changed])).catch((error: Error) => error);
      if (outcome instanceof Error) expect(outcome, `byte ${at}`).toBeInstanceOf(DamagedSnapshot);
      else expect(Array.isArray(outcome.memento), `byte ${at}`).toBe(true);
    }
  });

  it("refuses what is not a packed snapshot", async () => {
    await expect(unpackSnapshot(new Blob(["a text that is long enough to hold a header"]))).rejects.toThrow(DamagedSnapshot);
  });
});

describe("a searcher's snapshot", () => {
  it("leaves out what its other parts give again, and restores to the same answers", async () => {
    const searcher = builtSearcher();
    const snapshot = searcher.snapshot()!;
    const full = fullSnapshot(searcher);
    expect(snapshot.derived!.termIndexes.length).toBeGreaterThan(0);
    expect(snapshot.derived!.terms.length).toBeGreaterThan(0);
    // Each term index left out is four bytes a character of the text the searcher indexes.
    const termIndexBytes = snapshot.derived!.termIndexes.reduce((sum, i) => sum + 4 * (full.memento[i] as Int32Array).length, 0);
    expect(termIndexBytes).toBeGreaterThan(4 * entries.reduce((sum, entry) => sum + entry.content.length, 0));
    expect(packSnapshot(full).size - packSnapshot(snapshot).size).toBeGreaterThan(termIndexBytes);
    const restored = new IncrementalSearcher();
    restored.restore(await unpackSnapshot(packSnapshot(snapshot)));
    expectSameAnswers(restored);
  });

  it("with a note removed since the last build keeps the terms it cannot derive, and restores to the same answers", () => {
    const searcher = builtSearcher();
    const fewer = entries.filter((entry) => entry.id !== "n7");
    searcher.update(idsOf(fewer), []);
    const restored = new IncrementalSearcher();
    restored.restore(structuredClone(searcher.snapshot()!));
    expectSameAnswers(restored, fewer);
  });

  it("kept by an earlier version with every part restores to the same answers", () => {
    const restored = new IncrementalSearcher();
    restored.restore(structuredClone(fullSnapshot(builtSearcher())));
    expectSameAnswers(restored);
  });

  it.each<[string, (snapshot: SearcherSnapshot) => void]>([
    ["a derived part named where a part is kept", (s) => s.derived!.termIndexes.push(0)],
    ["a derived part past the end", (s) => s.derived!.terms.push(s.memento.length + 5)],
    ["a derived position that is not a number", (s) => (s.derived!.terms as unknown[]).push("__proto__")],
    ["derived parts that are not lists", (s) => ((s.derived as unknown as Record<string, unknown>).terms = "all")],
    ["a left-out part without its derivation", (s) => s.derived!.termIndexes.pop()],
  ])("with %s fails to restore and leaves the searcher as it was", (_case, damage) => {
    const snapshot = structuredClone(builtSearcher().snapshot()!);
    damage(snapshot);
    const other = entries.slice(0, 10);
    const searcher = builtSearcher(other);
    expect(() => searcher.restore(snapshot)).toThrow();
    expectSameAnswers(searcher, other);
  });
});

import { createWorkspaceRecord, Entry, SundewAccount } from "@sundew/jazz-schema";
import { Group, type Account } from "jazz-tools";
import { createJazzTestAccount, setupJazzTestSync } from "jazz-tools/testing";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { noteRecord } from "@/test-support/note-records";
import { createNoteSearch, indexEntriesForNotes, type NoteSearch } from "./note-search";
import { memoryKeptSearchers, titlesScope } from "./kept-searchers";
import { LoopbackSearchWorker } from "./loopback-search-worker";
import { buildFuzzySearch, loadNotesInSlices, UNSTORED_AHEAD, warmKeptTitles } from "./note-search-index";
import { readingOf } from "./reading-progress";

let me: Account;
let createdElsewhere: Account;

beforeEach(async () => {
  await setupJazzTestSync();
  me = await createJazzTestAccount({ isCurrentActiveAccount: true, AccountSchema: SundewAccount });
  createdElsewhere = await createJazzTestAccount({ AccountSchema: SundewAccount });
});

const note = (owner: Group, text: string, deleted: boolean) => noteRecord(owner, "user_me", { text, deleted });

const HTML = [
  "<h1>Weekly sync</h1><p>Talk about the meeting room</p>",
  "<h1>Meeting</h1>",
  "<h1>Gone</h1><p>deleted meeting</p>",
  "<h1>Meeting notes from Monday</h1>",
  "<p>garden river morning</p>",
  "<h1>Unreadable meeting</h1>",
  "<h1>Ledger</h1><p>copper meadow meeting</p>",
];

/** A workspace of the notes above, newest first, one deleted and one in a group the user may not read. */
async function workspaceOfNotes() {
  const owner = Group.create({ owner: me });
  const workspace = createWorkspaceRecord(owner, { name: "Mine", clerkId: "user_me" });
  const notes = HTML.map((html, i) => note(i === 5 ? Group.create({ owner: createdElsewhere }) : owner, html, i === 2));
  workspace.notes.$jazz.push(...notes);
  await me.$jazz.waitForAllCoValuesSync();
  return { workspace, notes };
}

describe("loadNotesInSlices", () => {
  it.each([1, 3, 7, 50])("gives every note in the list's order, null where it cannot load, %i at a time", async (perLoad) => {
    const { notes } = await workspaceOfNotes();
    const read = await loadNotesInSlices(notes.map((n) => n.$jazz.id), me, (n) => n && { id: n.$jazz.id, html: n.text.toString() }, { perLoad });
    expect(read).toEqual(notes.map((n, i) => (i === 5 ? null : { id: n.$jazz.id, html: HTML[i] })));
  });
});

describe("loadNotesInSlices and the local store", () => {
  /** A store whose writes finish only when released, one note at a time, in order. */
  function heldStore() {
    const waiting: (() => void)[] = [];
    return {
      stored: () => new Promise<void>((resolve) => waiting.push(resolve)),
      release: () => waiting.shift()?.(),
      get writing() {
        return waiting.length;
      },
    };
  }

  it("reads at most UNSTORED_AHEAD notes ahead of the store's writes, and on as they finish", async () => {
    const { notes } = await workspaceOfNotes();
    const ids = Array.from({ length: UNSTORED_AHEAD + 4 }, (_, i) => notes[i % notes.length]!.$jazz.id);
    const store = heldStore();
    let readCount = 0;
    const reading = loadNotesInSlices(ids, me, () => ++readCount, { stored: store.stored, storeWaitMs: 60_000 });
    await vi.waitFor(() => expect(readCount).toBe(UNSTORED_AHEAD + 1));
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(readCount).toBe(UNSTORED_AHEAD + 1);
    for (let i = 0; i < 3; i++) store.release();
    await vi.waitFor(() => expect(readCount).toBe(UNSTORED_AHEAD + 4));
    while (store.writing > 0) store.release();
    expect(await reading).toHaveLength(ids.length);
  });

  it("no longer waits for a store that stops answering", async () => {
    const { notes } = await workspaceOfNotes();
    const ids = Array.from({ length: UNSTORED_AHEAD + 10 }, (_, i) => notes[i % notes.length]!.$jazz.id);
    const never = () => new Promise<void>(() => undefined);
    const started = Date.now();
    const read = await loadNotesInSlices(ids, me, (n) => n?.$jazz.id ?? null, { stored: never, storeWaitMs: 200 });
    expect(read).toHaveLength(ids.length);
    // One wait of 200 ms, not one a note.
    expect(Date.now() - started).toBeLessThan(2_000);
  });
});

describe("buildFuzzySearch", () => {
  it.each(["meeting", "meetign", "garden", "copper", "monday"])("answers %j as a search built from all the notes at once does", async (text) => {
    const { workspace } = await workspaceOfNotes();
    const search = await buildFuzzySearch(me, workspace.$jazz.id);
    const readable = HTML.map((html, i) => ({ id: `${i}`, html, deleted: i === 2 })).filter((_, i) => i !== 5);
    const whole = createNoteSearch(indexEntriesForNotes(readable));
    const ids = workspace.notes.map((n) => n!.$jazz.id);
    const expected = whole(text).map((entry) => ids[Number(entry.id)]);
    expect(expected.length).toBeGreaterThan(0);
    expect((await search(text)).map((entry) => entry.id)).toEqual(expected);
  });
});

describe("buildFuzzySearch's reading progress", () => {
  it("tells how many notes it has read before each next one, and nothing once the build is over", async () => {
    const { workspace } = await workspaceOfNotes();
    const id = workspace.$jazz.id;
    const load = Entry.load.bind(Entry);
    const before: unknown[] = [];
    const loads = vi.spyOn(Entry, "load").mockImplementation((...args: Parameters<typeof Entry.load>) => {
      before.push(readingOf(id));
      return load(...args);
    });
    try {
      await buildFuzzySearch(me, id);
    } finally {
      loads.mockRestore();
    }
    expect(before).toEqual(HTML.map((_, read) => ({ read, total: HTML.length })));
    expect(readingOf(id)).toBeNull();
  });

  it("tells nothing after a build that failed", async () => {
    const { workspace } = await workspaceOfNotes();
    const failing = vi.spyOn(Entry, "load").mockRejectedValueOnce(new Error("store gone"));
    try {
      await expect(buildFuzzySearch(me, workspace.$jazz.id)).rejects.toThrow("store gone");
    } finally {
      failing.mockRestore();
    }
    expect(readingOf(workspace.$jazz.id)).toBeNull();
  });
});

describe("buildFuzzySearch again in the same session", () => {
  it("asked again while a build from the notes runs, takes that build's search instead of reading every note again", async () => {
    const { workspace } = await workspaceOfNotes();
    const loads = vi.spyOn(Entry, "load");
    try {
      const [first, second] = await Promise.all([buildFuzzySearch(me, workspace.$jazz.id), buildFuzzySearch(me, workspace.$jazz.id)]);
      expect(second).toBe(first);
      expect(loads).toHaveBeenCalledTimes(HTML.length);
      // Once it is over, a build reads the notes again.
      await buildFuzzySearch(me, workspace.$jazz.id);
      expect(loads).toHaveBeenCalledTimes(2 * HTML.length);
    } finally {
      loads.mockRestore();
    }
  });


  it("finds a note written after the first build", async () => {
    const { workspace } = await workspaceOfNotes();
    const first = await buildFuzzySearch(me, workspace.$jazz.id, { onFresher: () => undefined });
    expect((await first("fresh")).map((entry) => entry.title)).toEqual([]);
    const written = note(workspace.$jazz.owner, "<p>Fresh start</p>", false);
    workspace.notes.$jazz.unshift(written);
    const again = await buildFuzzySearch(me, workspace.$jazz.id, { onFresher: () => undefined });
    expect((await again("fresh")).map((entry) => entry.id)[0]).toBe(written.$jazz.id);
  });
});

describe("the kept titles read as the workspace opens", () => {
  /** Workers started as the page starts them, each a loopback worker keeping its searchers in one store. */
  function stubWorkers() {
    const store = memoryKeptSearchers();
    const started: { name: string; worker: LoopbackSearchWorker }[] = [];
    vi.stubGlobal(
      "Worker",
      class {
        constructor(_url: URL, options: { name: string }) {
          const worker = new LoopbackSearchWorker({ kept: store });
          started.push({ name: options.name, worker });
          return worker;
        }
      },
    );
    const titleWorkers = () => started.filter((s) => s.name === "note-search-titles").map((s) => s.worker);
    return { store, titleWorkers };
  }

  it("the next search of the workspace answers from the worker started ahead, and starts no other over the titles", async () => {
    const { store, titleWorkers } = stubWorkers();
    try {
      const { workspace, notes } = await workspaceOfNotes();
      await buildFuzzySearch(me, workspace.$jazz.id);
      await vi.waitFor(() => expect(store.saved).toContain(titlesScope(`${me.$jazz.id}/${workspace.$jazz.id}`)));
      // Another workspace's search, then this one opened again.
      const other = createWorkspaceRecord(Group.create({ owner: me }), { name: "Other", clerkId: "user_me" });
      await buildFuzzySearch(me, other.$jazz.id);
      warmKeptTitles(me, workspace.$jazz.id);
      warmKeptTitles(me, workspace.$jazz.id);
      const warm = titleWorkers().at(-1)!;
      const before = titleWorkers().length;
      const handed: NoteSearch[] = [];
      const early = await buildFuzzySearch(me, workspace.$jazz.id, { onFresher: (search) => handed.push(search) });
      expect(titleWorkers().length, "the worker started ahead, once").toBe(before);
      expect(early.partial).toBe(true);
      expect(warm.requests.map((request) => request.kind)).toEqual(["restore", "held"]);
      // A whole search takes over, and the worker over the titles ends.
      await vi.waitFor(() => expect(warm.terminated).toBe(true));
      expect(handed.length).toBeGreaterThan(0);
      expect(handed.some((search) => search.partial)).toBe(false);
      expect((await handed.at(-1)!("ledger")).map((entry) => entry.id)).toEqual([notes[6]!.$jazz.id]);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("a later launch answers from what was kept and reads no note until the build over the notes may start", async () => {
    const { store } = stubWorkers();
    try {
      const { workspace } = await workspaceOfNotes();
      const scope = `${me.$jazz.id}/${workspace.$jazz.id}`;
      await buildFuzzySearch(me, workspace.$jazz.id);
      await vi.waitFor(() => expect(store.saved).toEqual(expect.arrayContaining([scope, titlesScope(scope)])));
      const written = note(workspace.$jazz.owner, "<p>Fresh start</p>", false);
      workspace.notes.$jazz.unshift(written);
      // Another workspace's search drops this one's index, as a new launch starts without it.
      await buildFuzzySearch(me, createWorkspaceRecord(Group.create({ owner: me }), { name: "Other", clerkId: "user_me" }).$jazz.id);
      let start!: () => void;
      const freshStart = () => new Promise<void>((resolve) => (start = resolve));
      const loads = vi.spyOn(Entry, "load");
      const handed: NoteSearch[] = [];
      try {
        const early = await buildFuzzySearch(me, workspace.$jazz.id, { onFresher: (search) => handed.push(search), freshStart });
        expect(early).toBeTypeOf("function");
        await new Promise((resolve) => setTimeout(resolve, 50));
        expect(loads).not.toHaveBeenCalled();
        expect(readingOf(workspace.$jazz.id)).toBeNull();
        // What was kept knows nothing of the note written since.
        for (const search of [early, ...handed]) expect(await search("fresh")).toEqual([]);
        start();
        await vi.waitFor(async () => expect((await handed.at(-1)?.("fresh"))?.map((entry) => entry.id)).toEqual([written.$jazz.id]));
        expect(loads).toHaveBeenCalledTimes(HTML.length + 1);
      } finally {
        loads.mockRestore();
      }
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("a worker that finds no titles kept ends at once, and the search starts none over the titles", async () => {
    const { titleWorkers } = stubWorkers();
    try {
      const { workspace } = await workspaceOfNotes();
      warmKeptTitles(me, workspace.$jazz.id);
      const [warm] = titleWorkers();
      await vi.waitFor(() => expect(warm!.terminated).toBe(true));
      const search = await buildFuzzySearch(me, workspace.$jazz.id, { onFresher: () => undefined });
      expect(titleWorkers()).toHaveLength(1);
      expect(search.partial).toBeFalsy();
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

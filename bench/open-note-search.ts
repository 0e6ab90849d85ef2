// Open-note search on large workspaces: building the index (HTML to markdown, titles, the fuzzy
// searcher) and answering queries, on 1,000 and 10,000 generated notes of about 1 KB of HTML each.
// Per size, the searcher kept between launches: packing its state as the local store keeps it, restoring it in a later
// launch's worker and its first update there (nothing to index), with its answers checked against the build.
// Then the rebuild the dialog makes when it reopens after the index went stale: with nothing changed, after a
// few notes were edited (and one added, one deleted), and after a quarter of the notes were edited, which makes
// the index start afresh; queries after the updates answer as a fresh index would (checked here).
// The searcher's own phases are printed for the first build: its suffix array over all the text (prefix and
// substring matches) takes most of the time, and grows faster than the text does.
// Reference in the same run: a plain case-insensitive substring scan over the same markdown.
// Last, how long the page's main thread is blocked at a stretch by a first build of 10,000 notes: the whole build
// in the page at once (as it ran before the search worker) against the page converting in slices while the
// searcher is indexed in the search worker (here a worker thread running the same host). Two figures: the longest
// stretch of the page's own work between two yields, and the longest gap between runs of a probe timer on the
// main thread, which also holds whatever else ran in between (here mostly the garbage collection of the
// stand-in DOM that the conversion parses with, which keeps hundreds of megabytes alive).
// Run: npx tsx bench/open-note-search.ts
import { isMainThread, parentPort, Worker } from "node:worker_threads";
import type { NoteObjInIndex } from "../apps/frontend-native-2/src/components/open-note/note-searcher.ts";
import type { SearchWorkerEndpoint } from "../apps/frontend-native-2/src/components/open-note/searcher-parts.ts";

const WORDS = (
  "meeting agenda sprint review budget roadmap design launch customer feedback hiring plan retro " +
  "release notes backlog metrics onboarding security audit invoice travel workshop research summary"
).split(" ");

/** A deterministic generator, so every run indexes the same notes. */
function random(seed: number) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    return state / 2 ** 31;
  };
}

function generateNotes(count: number) {
  const next = random(count);
  const word = () => WORDS[Math.floor(next() * WORDS.length)]!;
  const sentence = (n: number) => Array.from({ length: n }, word).join(" ");
  return Array.from({ length: count }, (_, i) => ({
    id: `note-${i}`,
    deleted: i % 50 === 0,
    html: `<h1>${sentence(3)} ${i}</h1>` + Array.from({ length: 6 }, () => `<p>${sentence(20)}.</p>`).join(""),
  }));
}

/** Starts this file in a worker thread as the search worker, speaking as the page's worker does. */
function startSearchWorker(): SearchWorkerEndpoint {
  const loader = import.meta.resolve("tsx/esm/api");
  const self = JSON.stringify(import.meta.url);
  const worker = new Worker(`import(${JSON.stringify(loader)}).then(({ tsImport }) => tsImport(${self}, ${self}))`, { eval: true });
  return {
    postMessage: (message) => worker.postMessage(message),
    addEventListener: (type: string, listener: (event: never) => void) => {
      if (type === "message") worker.on("message", (data) => listener({ data } as never));
      else worker.on(type, listener);
    },
    terminate: () => void worker.terminate(),
  };
}

/** The longest gap between runs of a probe timer on this thread while `run` goes on, and how long it took. */
async function blocking<T>(run: () => T | Promise<T>): Promise<{ result: T; longestMs: number; totalMs: number }> {
  let last = performance.now();
  let longest = 0;
  const probe = () => {
    const now = performance.now();
    longest = Math.max(longest, now - last);
    last = now;
    timer = setTimeout(probe, 0);
  };
  let timer = setTimeout(probe, 0);
  const start = performance.now();
  const result = await run();
  const end = performance.now();
  clearTimeout(timer);
  return { result, longestMs: Math.max(longest, end - last), totalMs: end - start };
}

async function bench() {
  // A DOM for the HTML-to-markdown conversion, installed before it loads.
  const { Window } = await import("happy-dom");
  const page = new Window({ url: "app://localhost/" });
  for (const key of Object.getOwnPropertyNames(page)) {
    if (!(key in globalThis)) {
      Object.defineProperty(globalThis, key, { value: (page as unknown as Record<string, unknown>)[key], configurable: true, writable: true });
    }
  }
  const { createNoteSearch, IncrementalNoteIndex, indexEntriesForNotes } = await import(
    "../apps/frontend-native-2/src/components/open-note/note-search.ts"
  );
  const { SearchWorkerClient } = await import("../apps/frontend-native-2/src/components/open-note/searcher-parts.ts");
  const { SLICE_MS, sliceCheckpoint, yieldToPage } = await import("../apps/frontend-native-2/src/components/open-note/page-slices.ts");
  const { SearcherFactory } = await import("@m31coding/fuzzy-search");
  const { IncrementalSearcher } = await import("../apps/frontend-native-2/src/components/open-note/note-searcher.ts");
  const { packSnapshot, unpackSnapshot } = await import("../apps/frontend-native-2/src/components/open-note/packed-snapshot.ts");

  const ms = (start: number) => (performance.now() - start).toFixed(1);
  const QUERIES = ["", "meet", "meetign", "roadmap review", "budget plan 42", "zzzz"];

  for (const count of [1_000, 10_000]) {
    const notes = generateNotes(count);
    let start = performance.now();
    const entries = indexEntriesForNotes(notes);
    const parseMs = ms(start);
    start = performance.now();
    const search = createNoteSearch(entries);
    const createMs = ms(start);
    console.log(`${count} notes (${entries.length} indexed): parse ${parseMs} ms, create index ${createMs} ms`);
    const phases = SearcherFactory.createDefaultSearcher<(typeof entries)[number], string>().indexEntities(
      entries,
      (e) => e.id,
      (e) => [e.title, e.content],
    );
    const phase = (name: string) => String(phases.get(name) ?? "?");
    console.log(
      `  searcher phases: normalise ${phase("normalizationDurationDefault")} ms, suffix array ${phase("indexingDurationSuffixArraySearcher")} ms, ` +
        `trigram index ${phase("indexingDurationFuzzySearcher")} ms`,
    );

    for (const text of QUERIES) {
      const rounds = 20;
      start = performance.now();
      let rows = 0;
      for (let r = 0; r < rounds; r++) rows = search(text).length;
      const perQuery = ((performance.now() - start) / rounds).toFixed(2);
      const lower = text.toLowerCase();
      start = performance.now();
      for (let r = 0; r < rounds; r++) entries.filter((e) => e.content.toLowerCase().includes(lower)).slice(0, 20);
      const scan = ((performance.now() - start) / rounds).toFixed(2);
      console.log(`  query ${JSON.stringify(text).padEnd(18)} ${perQuery.padStart(8)} ms/query, ${rows} rows (substring scan ${scan} ms)`);
    }

    // A later launch's worker: the searcher kept by the last one, packed as the local store keeps it, unpacked,
    // restored and brought to the same entries as read again (new objects); it must answer as the one built above.
    const built = new IncrementalSearcher();
    built.update(entries.map((e) => e.id), entries);
    start = performance.now();
    const packed = packSnapshot(built.snapshot()!);
    const packMs = ms(start);
    start = performance.now();
    const kept = await unpackSnapshot(packed);
    const unpackMs = ms(start);
    start = performance.now();
    const restored = new IncrementalSearcher();
    restored.restore(kept);
    const restoreMs = ms(start);
    start = performance.now();
    const changes = restored.update(entries.map((e) => e.id), entries.map((e) => ({ ...e })));
    const updateMs = ms(start);
    for (const text of QUERIES.filter((q) => q !== "")) {
      if (restored.find(text).map((e) => e.id).join() !== search(text).map((e) => e.id).join()) throw new Error(`the restored searcher answers ${JSON.stringify(text)} differently`);
    }
    console.log(
      `  kept searcher: ${kept.memento.length} stored values, ${(packed.size / 2 ** 20).toFixed(1)} MiB packed in ${packMs} ms, ` +
        `unpacked in ${unpackMs} ms, restored in ${restoreMs} ms, ` +
        `first update ${updateMs} ms (${changes.upserted} upserted${changes.rebuilt ? ", rebuilt" : ""}); answers as built`,
    );

    // The searcher over the titles alone, kept beside it for a later launch's first answers.
    const titleEntries = entries.map((e) => ({ id: e.id, title: e.title, content: "" }));
    start = performance.now();
    const titles = new IncrementalSearcher("title");
    titles.update(titleEntries.map((e) => e.id), titleEntries);
    const titlesBuildMs = ms(start);
    const packedTitles = packSnapshot(titles.snapshot()!);
    start = performance.now();
    const keptTitles = new IncrementalSearcher("title");
    keptTitles.restore(await unpackSnapshot(packedTitles));
    const titlesRestoreMs = ms(start);
    console.log(
      `  kept searcher over the titles: built in ${titlesBuildMs} ms, ${(packedTitles.size / 2 ** 20).toFixed(1)} MiB packed, ` +
        `unpacked and restored in ${titlesRestoreMs} ms`,
    );
  }

  /** One rebuild of an incremental index: conversion and searcher update, timed. */
  async function rebuild(index: InstanceType<typeof IncrementalNoteIndex>, notes: ReturnType<typeof generateNotes>) {
    let start = performance.now();
    const { entries, converted } = await index.entries(notes);
    const parseMs = ms(start);
    start = performance.now();
    const { search, changes } = await index.update(entries);
    return { search, entries, line: `parse ${parseMs} ms (${converted} converted), index ${ms(start)} ms (${changes.upserted} upserted, ${changes.removed} removed${changes.rebuilt ? ", rebuilt" : ""})` };
  }

  for (const count of [1_000, 10_000]) {
    const notes = generateNotes(count);
    const index = new IncrementalNoteIndex();
    console.log(`${count} notes, rebuilding a kept index:`);
    console.log(`  first build:           ${(await rebuild(index, notes)).line}`);
    console.log(`  nothing changed:       ${(await rebuild(index, notes)).line}`);
    const edited = [
      { id: "note-new", deleted: false, html: "<h1>Fresh meeting notes</h1><p>Budget agenda</p>" },
      ...notes.map((note, i) =>
        i === 1 ? { ...note, deleted: true } : i % Math.floor(count / 10) === 3 ? { ...note, html: `${note.html}<p>edited roadmap ${i}</p>` } : note,
      ),
    ];
    const few = await rebuild(index, edited);
    console.log(`  12 notes changed:      ${few.line}`);
    const fresh = createNoteSearch(few.entries);
    for (const text of QUERIES) {
      const got = (await few.search(text)).map((e) => e.id).join();
      if (got !== fresh(text).map((e) => e.id).join()) throw new Error(`the updated index answers ${JSON.stringify(text)} differently`);
    }
    const quarter = edited.map((note, i) => (i % 4 === 0 ? { ...note, html: `${note.html}<p>quarter ${i}</p>` } : note));
    console.log(`  a quarter edited:      ${(await rebuild(index, quarter)).line}`);
  }

  const blockCount = 10_000;
  const notes = generateNotes(blockCount);
  console.log(`main thread during a first build of ${blockCount} notes:`);
  const inPage = await blocking(() => createNoteSearch(indexEntriesForNotes(notes)));
  console.log(`  all in the page:         longest block ${inPage.longestMs.toFixed(1)} ms, build ${inPage.totalMs.toFixed(1)} ms`);
  // The worker thread starts (and compiles its sources) before the build, as the page's worker does on its first use.
  const client = new SearchWorkerClient(startSearchWorker(), 120_000);
  await client.find("warm up");
  // The page's slices as the index makes them, timed from each resumption to the next yield.
  let longestSlice = 0;
  let slices = 0;
  const checkpoint = () => {
    let resumed = performance.now();
    return sliceCheckpoint(SLICE_MS, () => {
      longestSlice = Math.max(longestSlice, performance.now() - resumed);
      slices += 1;
      return yieldToPage().then(() => {
        resumed = performance.now();
      });
    });
  };
  const index = new IncrementalNoteIndex({ searcher: () => client, checkpoint });
  let parseMs = 0;
  const sliced = await blocking(async () => {
    const start = performance.now();
    const { entries } = await index.entries(notes);
    parseMs = performance.now() - start;
    return (await index.update(entries)).search;
  });
  console.log(
    `  slices + search worker:  longest block ${sliced.longestMs.toFixed(1)} ms (probe), longest slice ${longestSlice.toFixed(1)} ms ` +
      `of ${slices}, build ${sliced.totalMs.toFixed(1)} ms (conversion ${parseMs.toFixed(1)} ms, then the worker's indexing)`,
  );
  console.log(
    `  longest block, before / after: ${(inPage.longestMs / sliced.longestMs).toFixed(0)}x shorter (probe), ` +
      `${(inPage.longestMs / longestSlice).toFixed(0)}x shorter (page's own slices)`,
  );
  const ids = (rows: readonly NoteObjInIndex[]) => rows.map((e) => e.id).join();
  for (const text of QUERIES) {
    if (ids(await sliced.result(text)) !== ids(inPage.result(text))) throw new Error(`the worker answers ${JSON.stringify(text)} differently`);
    const rounds = 20;
    const start = performance.now();
    for (let r = 0; r < rounds; r++) await sliced.result(text);
    console.log(`  query ${JSON.stringify(text).padEnd(18)} ${((performance.now() - start) / rounds).toFixed(2).padStart(8)} ms/query through the worker`);
  }
  index.close();
}

if (isMainThread) {
  await bench();
} else {
  // The search worker: the host of the page's worker script, over this thread's port.
  const { serveNoteSearcher } = await import("../apps/frontend-native-2/src/components/open-note/search-worker-host.ts");
  serveNoteSearcher({
    postMessage: (reply) => parentPort!.postMessage(reply),
    addEventListener: (_type, listener) => parentPort!.on("message", (data) => listener({ data })),
  });
}

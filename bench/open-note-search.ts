// Open-note search on large workspaces: building the index (HTML to markdown, titles, the fuzzy
// searcher) and answering queries, on 1,000 and 10,000 generated notes of about 1 KB of HTML each.
// Then the rebuild the dialog makes when it reopens after the index went stale: with nothing changed, after a
// few notes were edited (and one added, one deleted), and after a quarter of the notes were edited, which makes
// the index start afresh; queries after the updates answer as a fresh index would (checked here).
// The searcher's own phases are printed for the first build: its suffix array over all the text (prefix and
// substring matches) takes most of the time, and grows faster than the text does.
// Reference in the same run: a plain case-insensitive substring scan over the same markdown.
// Run: npx tsx bench/open-note-search.ts
import { Window } from "happy-dom";

// A DOM for the HTML-to-markdown conversion, installed before it loads.
const page = new Window({ url: "app://localhost/" });
for (const key of Object.getOwnPropertyNames(page)) {
  if (!(key in globalThis)) {
    Object.defineProperty(globalThis, key, { value: (page as unknown as Record<string, unknown>)[key], configurable: true, writable: true });
  }
}

const { createNoteSearch, IncrementalNoteIndex, indexEntriesForNotes } = await import(
  "../apps/frontend-native-2/src/components/open-note/note-search.ts"
);
const { SearcherFactory } = await import("@m31coding/fuzzy-search");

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
}

/** One rebuild of an incremental index: conversion and searcher update, timed. */
function rebuild(index: InstanceType<typeof IncrementalNoteIndex>, notes: ReturnType<typeof generateNotes>) {
  let start = performance.now();
  const { entries, converted } = index.entries(notes);
  const parseMs = ms(start);
  start = performance.now();
  const { search, changes } = index.update(entries);
  return { search, entries, line: `parse ${parseMs} ms (${converted} converted), index ${ms(start)} ms (${changes.upserted} upserted, ${changes.removed} removed${changes.rebuilt ? ", rebuilt" : ""})` };
}

for (const count of [1_000, 10_000]) {
  const notes = generateNotes(count);
  const index = new IncrementalNoteIndex();
  console.log(`${count} notes, rebuilding a kept index:`);
  console.log(`  first build:           ${rebuild(index, notes).line}`);
  console.log(`  nothing changed:       ${rebuild(index, notes).line}`);
  const edited = [
    { id: "note-new", deleted: false, html: "<h1>Fresh meeting notes</h1><p>Budget agenda</p>" },
    ...notes.map((note, i) =>
      i === 1 ? { ...note, deleted: true } : i % Math.floor(count / 10) === 3 ? { ...note, html: `${note.html}<p>edited roadmap ${i}</p>` } : note,
    ),
  ];
  const few = rebuild(index, edited);
  console.log(`  12 notes changed:      ${few.line}`);
  const fresh = createNoteSearch(few.entries);
  for (const text of QUERIES) {
    const got = few.search(text).map((e) => e.id).join();
    if (got !== fresh(text).map((e) => e.id).join()) throw new Error(`the updated index answers ${JSON.stringify(text)} differently`);
  }
  const quarter = edited.map((note, i) => (i % 4 === 0 ? { ...note, html: `${note.html}<p>quarter ${i}</p>` } : note));
  console.log(`  a quarter edited:      ${rebuild(index, quarter).line}`);
}

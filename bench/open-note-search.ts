// Open-note search on large workspaces: building the index (HTML to markdown, titles, the fuzzy
// searcher) and answering queries, on 1,000 and 10,000 generated notes of about 1 KB of HTML each.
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

const { createNoteSearch, indexEntriesForNotes } = await import("../apps/frontend-native-2/src/components/open-note/note-search.ts");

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

// Scripts run inside the signed-in UI (bodies of async functions): filling a workspace with notes
// through its own operations, and the moment the newest note is ready to type.

import { KEPT_ENTRIES_DATABASE } from "../../apps/frontend-native-2/src/components/open-note/kept-entries.ts";
import { KEPT_SEARCHERS_DATABASE } from "../../apps/frontend-native-2/src/components/open-note/kept-searchers.ts";

/** The open note's editor. */
export const NOTE_EDITOR = '[data-testid="note-panel"] .ProseMirror';
/** A card of the notes list. */
export const NOTE_CARD = '[role="tabpanel"] [role="link"][data-entry-id]';

const WORDS = (
  "garden river morning ledger copper meadow lantern harbor quiet thunder violet orchard pebble " +
  "window summer marble candle forest anchor velvet signal winter bridge falcon silver canyon " +
  "paper ember glacier willow compass meadowlark saffron timber horizon crystal mosaic beacon " +
  "prairie cobalt juniper sparrow quarry tundra lagoon maple cinder harvest"
).split(" ");

/** The first paragraph (title) of generated note `n`: unique per note. */
export function noteTitle(n: number): string {
  return `Bench note ${n}: ${WORDS[n % WORDS.length]} ${WORDS[(n * 7) % WORDS.length]}`;
}

/** The HTML of generated note `n`: its title and about 1 KB of varied prose in a few paragraphs. */
export function noteHtml(n: number): string {
  let seed = n * 2654435761;
  const next = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed;
  };
  const paragraphs = [`<p>${noteTitle(n)}</p>`];
  let size = 0;
  while (size < 1000) {
    const words: string[] = [];
    const count = 12 + (next() % 20);
    for (let i = 0; i < count; i++) words.push(WORDS[next() % WORDS.length]);
    const sentence = words.join(" ");
    const text = `${sentence[0].toUpperCase()}${sentence.slice(1)} ${n}.${next() % 1000}.`;
    paragraphs.push(`<p>${text}</p>`);
    size += text.length;
  }
  return paragraphs.join("");
}

/**
 * Creates notes `from`..`to` (oldest first, so `to` ends up newest) with the workspace's `newNote`
 * operation that the page holds (found from the React tree's query cache), then waits until the
 * sync server holds every value of the account. Resolves to the newest note's id.
 */
export function createNotes(workspaceId: string, from: number, to: number, syncTimeoutMs: number): string {
  const htmls: string[] = [];
  for (let n = from; n <= to; n++) htmls.push(noteHtml(n));
  return `
  const root = document.querySelector('[data-testid="note-panel"]');
  const key = root && Object.keys(root).find((k) => k.startsWith("__reactFiber$"));
  let fiber = key ? root[key] : null;
  while (fiber && !fiber.memoizedProps?.client?.getQueryCache) fiber = fiber.return;
  if (!fiber) throw new Error("no query cache in the page");
  const [query] = fiber.memoizedProps.client.getQueryCache().findAll({ queryKey: ["workspace-actions", ${JSON.stringify(workspaceId)}] });
  const actions = query?.state.data;
  if (!actions) throw new Error("the workspace's operations have not loaded");
  const htmls = ${JSON.stringify(htmls)};
  let last;
  for (let i = 0; i < htmls.length; i++) {
    last = actions.newNote({ text: htmls[i] });
    // Let the page draw now and then, as it would between a person's notes.
    if (i % 50 === 49) await new Promise((resolve) => setTimeout(resolve, 0));
  }
  await last.$jazz.loadedAs.$jazz.waitForAllCoValuesSync({ timeout: ${syncTimeoutMs} });
  return last.$jazz.id;`;
}

/** Whether the page is signed in with its newest note open: the address names it and the editor shows it. */
function readyCheck(entryId: string, title: string): string {
  return `(() => {
    if (!location.pathname.endsWith("/" + ${JSON.stringify(entryId)})) return null;
    const editor = document.querySelector(${JSON.stringify(NOTE_EDITOR)});
    if (!editor || !editor.isContentEditable || editor.getAttribute("contenteditable") !== "true") return null;
    if (editor.firstElementChild?.textContent !== ${JSON.stringify(title)}) return null;
    return { focused: editor.contains(document.activeElement) };
  })()`;
}

export interface WorkspaceReady {
  /** Epoch ms of the first poll that found the newest note ready. */
  at: number;
  /** Whether the editor held the focus at that moment. */
  focused: boolean;
  /** Whether it held the focus by the end of the wait for the notes list. */
  focusedLater: boolean;
  /** With `trace`: what the page waited on and how busy its main thread was on the way. */
  trace?: PageTrace;
  /** Note cards the list had drawn when the probe ended. */
  cards: number;
  /**
   * The title of the first note the page opened when that was not the newest (the page opens the newest note it
   * knows from its last session at once, and moves on when the list names another).
   */
  openedFirst?: string | null;
  /**
   * Epoch ms of the way there: the page's first script ran (its DOMContentLoaded), the probe's first
   * poll, and the first poll that saw the address under /app/, the screens "Loading workspace..." (the
   * sync account is open, the workspace loads) and "Loading notes..." (the workspace is loaded, its newest
   * notes load), the address under the workspace, naming the newest note, and the note's editor in the page.
   */
  phases: {
    firstScript: number;
    probe: number;
    app?: number;
    "workspace loading"?: number;
    "notes loading"?: number;
    workspace?: number;
    note?: number;
    editor?: number;
  };
}

/** Epoch ms figures of a traced launch, from the probe's first poll on. */
export interface PageTrace {
  /** IndexedDB requests: asked, answered (0 when never answered). */
  requests: [number, number][];
  /** IndexedDB transactions begun. */
  transactions: number[];
  /** Stretches of at least 8 ms in which the main thread ran no timer: start, length. */
  blocks: [number, number][];
  /** The page's own start-up marks ("sundew:*") and the scripts it fetched (ended): name, epoch ms. */
  marks?: [string, number][];
}

/**
 * Records, from the moment it runs until the document ends, every IndexedDB request and transaction
 * the page makes (through the prototypes, so the storage's own calls are seen) and every stretch of
 * 8 ms or more in which a zero-delay timer chain could not run (the main thread was busy).
 */
const TRACE_HOOKS = `
  if (!globalThis.__benchTrace) {
    const trace = (globalThis.__benchTrace = { requests: [], transactions: [], blocks: [] });
    const now = () => performance.timeOrigin + performance.now();
    const hook = (proto, name) => {
      const original = proto[name];
      if (typeof original !== "function") return;
      proto[name] = function (...args) {
        const request = original.apply(this, args);
        const entry = [now(), 0];
        trace.requests.push(entry);
        request.addEventListener("success", () => { entry[1] = now(); });
        return request;
      };
    };
    for (const name of ["get", "getAll", "getAllKeys", "getKey", "count", "openCursor", "put", "add", "delete"]) hook(IDBObjectStore.prototype, name);
    for (const name of ["get", "getAll", "getAllKeys", "getKey", "count", "openCursor"]) hook(IDBIndex.prototype, name);
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function (...args) {
      trace.transactions.push(now());
      return transaction.apply(this, args);
    };
    let last = now();
    const tick = () => {
      const at = now();
      if (at - last >= 8) trace.blocks.push([last, at - last]);
      last = at;
      setTimeout(tick, 0);
    };
    setTimeout(tick, 0);
  }`;

/** The names of `WorkspaceReady.phases` after the probe's start, in the order they are reached. */
export const PHASES = ["app", "workspace loading", "notes loading", "workspace", "note", "editor"] as const;

/**
 * Polls (every 5 ms) until the newest note is ready to type, then until the notes list has drawn
 * (at least `cardCount` cards, no change for two seconds); resolves to the moment it was ready, or
 * null after the time limit. With `trace`, the result also holds the page's trace (TRACE_HOOKS).
 */
export function workspaceReady(workspaceId: string, entryId: string, title: string, cardCount: number, limitMs: number, trace = false): string {
  return `${trace ? TRACE_HOOKS : ""}
  const end = Date.now() + ${limitMs};
  const sleep = () => new Promise((resolve) => setTimeout(resolve, 5));
  const navigation = performance.getEntriesByType("navigation")[0];
  const phases = { firstScript: performance.timeOrigin + (navigation?.domContentLoadedEventStart ?? 0), probe: Date.now() };
  const seen = (name, holds) => { if (holds && phases[name] === undefined) phases[name] = Date.now(); };
  let ready = null;
  let firstNote;
  let firstTitle;
  for (;;) {
    seen("app", location.pathname.startsWith("/app/"));
    const named = location.pathname.split("/")[3] || undefined;
    firstNote ??= named;
    if (named !== undefined && named === firstNote) firstTitle ??= document.querySelector(${JSON.stringify(NOTE_EDITOR)})?.textContent?.slice(0, 40) || undefined;
    // The loading screens hold little text; textContent needs no layout. Once "Loading notes..." has
    // shown, no later phase is told by text, so the probe stops reading it.
    const shown = phases["notes loading"] === undefined ? document.body?.textContent ?? "" : "";
    seen("workspace loading", shown.includes("Loading workspace..."));
    seen("notes loading", shown.includes("Loading notes..."));
    seen("workspace", location.pathname.startsWith("/app/" + ${JSON.stringify(workspaceId)} + "/"));
    seen("note", location.pathname.endsWith("/" + ${JSON.stringify(entryId)}));
    seen("editor", !!document.querySelector(${JSON.stringify(NOTE_EDITOR)}));
    const found = ${readyCheck(entryId, title)};
    if (found) { ready = { at: Date.now(), focused: found.focused }; break; }
    if (Date.now() > end) return null;
    await sleep();
  }
  // The list is drawn once it shows at least \`cardCount\` cards and their number has held for two
  // seconds (a list that draws every note keeps adding cards past a first page).
  let cards = 0;
  for (let since = Date.now(); Date.now() < end; await sleep()) {
    const now = document.querySelectorAll(${JSON.stringify(NOTE_CARD)}).length;
    if (now !== cards) { cards = now; since = Date.now(); }
    else if (cards >= ${cardCount} && Date.now() - since >= 2000) break;
  }
  const editor = document.querySelector(${JSON.stringify(NOTE_EDITOR)});
  const trace = globalThis.__benchTrace;
  if (trace) {
    const at = (t) => performance.timeOrigin + t;
    trace.marks = [
      ...performance.getEntriesByType("mark").filter((m) => m.name.startsWith("sundew:")).map((m) => [m.name.slice(7), at(m.startTime)]),
      ...performance.getEntriesByType("resource").filter((r) => r.initiatorType === "script" || r.name.endsWith(".js")).map((r) => ["script " + r.name.split("/").pop() + " " + (r.encodedBodySize / 1024).toFixed(0) + " KiB", at(r.responseEnd)]),
    ].sort((a, b) => a[1] - b[1]);
  }
  return { ...ready, focusedLater: !!editor && editor.contains(document.activeElement), cards, phases, trace, openedFirst: firstNote && firstNote !== ${JSON.stringify(entryId)} ? firstTitle ?? "" : undefined };`;
}

/** What the open-note search did from the moment its dialog opened. */
export interface IndexAnswer {
  /** Epoch ms: the dialog was asked to open, and the first moment a result row was the note searched for. */
  opened: number;
  answered: number | null;
  /** The longest stretch in which a zero-delay timer could not run (the main thread was busy), and how many ran over 50 ms. */
  longestBlockMs: number;
  blocksOver50: number;
  /** The stretches of 30 ms or more: ms after `opened` it began, its length. */
  blocks: [number, number][];
  /** The search's steps the page marked ("sundew:search-*") by the time it answered: name, ms after `opened`. */
  stages: [string, number][];
}

/**
 * Opens the "Open note" dialog through the page's router (its address's `searchModal` set to "open", as the
 * shortcut does), types `query` into its input and polls (every 5 ms) until a result row is the note `entryId`, or
 * the time limit. Meanwhile a zero-delay timer chain records how long the page's main thread was busy at a time.
 */
export function indexAnswers(query: string, entryId: string, limitMs: number): string {
  return `
  const now = () => performance.timeOrigin + performance.now();
  let longest = 0, over = 0, last = now(), running = true, opened = last;
  const blocks = [];
  const tick = () => {
    const at = now();
    longest = Math.max(longest, at - last);
    if (at - last > 50) over += 1;
    if (at - last >= 30) blocks.push([Math.round(last - opened), Math.round(at - last)]);
    last = at;
    if (running) setTimeout(tick, 0);
  };
  setTimeout(tick, 0);
  const root = document.querySelector('[data-testid="note-panel"]');
  const key = root && Object.keys(root).find((k) => k.startsWith("__reactFiber$"));
  let fiber = key ? root[key] : null;
  while (fiber && !fiber.memoizedProps?.router?.navigate) fiber = fiber.return;
  if (!fiber) throw new Error("no router in the page");
  opened = now();
  fiber.memoizedProps.router.navigate({ to: ".", search: (previous) => ({ ...previous, searchModal: "open" }) });
  const end = Date.now() + ${limitMs};
  const sleep = () => new Promise((resolve) => setTimeout(resolve, 5));
  let typed = false, answered = null;
  while (Date.now() < end) {
    const input = document.querySelector('input[placeholder="Select note"]');
    if (input && !typed) {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, ${JSON.stringify(query)});
      input.dispatchEvent(new Event("input", { bubbles: true }));
      typed = true;
    }
    // A row's value is its note's id.
    if (typed && document.querySelector(${JSON.stringify(`[cmdk-item][data-value="${entryId}"]`)})) { answered = now(); break; }
    await sleep();
  }
  running = false;
  const stages = performance.getEntriesByType("mark").filter((m) => m.name.startsWith("sundew:search-"))
    .map((m) => [m.name.slice(7), Math.round(performance.timeOrigin + m.startTime - opened)]);
  return { opened, answered, longestBlockMs: longest, blocksOver50: over, blocks, stages };`;
}

/**
 * Polls (every 50 ms) until the notes list shows the card of `entryId`, or the time limit; resolves to the epoch
 * ms it showed, or null. A launch that first hears of notes written elsewhere opens the newest note it already
 * knew, and the list then shows the new ones as they arrive from the sync server.
 */
export function cardShown(entryId: string, limitMs: number): string {
  return `
  const end = Date.now() + ${limitMs};
  while (Date.now() < end) {
    if (document.querySelector(${JSON.stringify(`${NOTE_CARD}[data-entry-id="${entryId}"]`)})) return Date.now();
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return null;`;
}

/**
 * Throws away what the open-note search kept from the last launch (its entries and its searcher), so that
 * its next build reads every note's text from the sync layer, as a first launch does.
 */
export function forgetKeptSearch(): string {
  return `
  for (const name of ${JSON.stringify([KEPT_ENTRIES_DATABASE, KEPT_SEARCHERS_DATABASE])}) {
    await new Promise((resolve) => { const r = indexedDB.deleteDatabase(name); r.onsuccess = r.onerror = r.onblocked = resolve; });
  }`;
}

/**
 * Polls (every 100 ms) the page's local store until the database `name` holds a record, or the time limit;
 * resolves to the ms that took, or null. The database is opened only once the store lists it, so that this
 * never creates it without its object store.
 */
export function recordStored(name: string, limitMs: number): string {
  return `
  const start = Date.now();
  const count = () => new Promise((resolve) => {
    const open = indexedDB.open(${JSON.stringify(name)});
    open.onerror = () => resolve(0);
    open.onsuccess = () => {
      const db = open.result;
      const finish = (n) => { db.close(); resolve(n); };
      try {
        const request = db.transaction(db.objectStoreNames[0], "readonly").objectStore(db.objectStoreNames[0]).count();
        request.onsuccess = () => finish(request.result);
        request.onerror = () => finish(0);
      } catch { finish(0); }
    };
  });
  while (Date.now() - start < ${limitMs}) {
    const listed = (await indexedDB.databases()).some((database) => database.name === ${JSON.stringify(name)} && database.version >= 1);
    if (listed && (await count()) > 0) return Date.now() - start;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return null;`;
}

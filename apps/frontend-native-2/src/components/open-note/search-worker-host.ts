import { titlesScope, type KeptSearchers } from "./kept-searchers";
import { IncrementalSearcher, searcherChanged, type IndexedTexts, type NoteObjInIndex, type SearcherChanges } from "./note-searcher";

// The messages between the page and the search worker, and the worker's side of them. The worker answers in the
// order it was asked, so an update is seen by every query sent after it.

/**
 * From the page: start from the searcher kept for this scope (sent first), or with `titles` answer from the one
 * over its titles alone (a worker that only gives a later launch's first answers); entries to take at the next update;
 * bring the searcher to these ids; answer a text (with the matched entries themselves when the page does not
 * hold them yet); the held entries of these ids; start afresh.
 */
export type SearcherRequest =
  | { kind: "restore"; scope: string; titles?: boolean }
  | { kind: "stage"; entries: NoteObjInIndex[] }
  | { kind: "update"; id: number; order: string[] }
  | { kind: "find"; id: number; text: string; entries?: boolean }
  | { kind: "held"; id: number; ids: string[]; limit: number }
  | { kind: "reset" };

/**
 * From the worker: it started; how many entries the searcher holds once the kept one was read (0: none kept);
 * an update or query done, or failed (the error's message).
 */
export type SearcherReply =
  | { kind: "ready" }
  | { kind: "restored"; entries: number }
  | { kind: "updated"; id: number; changes: SearcherChanges }
  | { kind: "found"; id: number; ids: string[]; entries?: NoteObjInIndex[] }
  | { kind: "held"; id: number; entries: NoteObjInIndex[] }
  | { kind: "failed"; id: number; message: string };

/** An entry as the searcher over titles holds it: its content is left out. */
const titleEntry = (entry: NoteObjInIndex): NoteObjInIndex => ({ id: entry.id, title: entry.title, content: "" });

/**
 * The worker's side: one searcher and the entries staged for its next update. With `kept`, the searcher of the
 * scope named by "restore" is read from there before any update, and kept there after each update that changed it;
 * beside it a searcher over the titles alone, small enough to be read at once on a later launch.
 */
export class SearcherHost {
  private searcher = new IncrementalSearcher();
  /** The searcher over the titles, as last kept; null until read or built. */
  private titles: IncrementalSearcher | null = null;
  /** Whether this host only answers from the titles kept for its scope. */
  private titlesOnly = false;
  private staged: NoteObjInIndex[] = [];
  private scope: string | null = null;
  private updatedOnce = false;

  constructor(private readonly kept?: KeptSearchers) {}

  /** The reply to one request, if it has one; a promise while a kept searcher is read. */
  handle(request: SearcherRequest): SearcherReply | null | Promise<SearcherReply> {
    switch (request.kind) {
      case "restore":
        return this.restore(request.scope, request.titles === true);
      case "stage":
        for (const entry of request.entries) this.staged.push(entry);
        return null;
      case "reset":
        this.searcher = new IncrementalSearcher(this.searcher.texts);
        this.titles = null;
        this.staged = [];
        return null;
      case "update": {
        const upserts = this.staged;
        this.staged = [];
        return this.answer(request.id, () => {
          const changes = this.searcher.update(request.order, upserts);
          this.updatedOnce = true;
          const changed = searcherChanged(changes);
          if (changed) this.keep();
          if (changed || !this.titles) this.keepTitles(request.order);
          return { kind: "updated", id: request.id, changes };
        });
      }
      case "find":
        return this.answer(request.id, () => {
          const found = this.searcher.find(request.text);
          const ids = found.map((entry) => entry.id);
          return request.entries ? { kind: "found", id: request.id, ids, entries: found } : { kind: "found", id: request.id, ids };
        });
      case "held":
        return this.answer(request.id, () => ({ kind: "held", id: request.id, entries: this.searcher.held(request.ids, request.limit) }));
      default:
        return null;
    }
  }

  private async restore(scope: string, titlesOnly: boolean): Promise<SearcherReply> {
    this.scope = scope;
    if (titlesOnly && !this.updatedOnce) {
      this.titlesOnly = true;
      this.searcher = (await this.read(titlesScope(scope), "title")) ?? new IncrementalSearcher("title");
    } else if (!this.updatedOnce) {
      const [whole, titles] = await Promise.all([this.read(scope, "title and content"), this.read(titlesScope(scope), "title")]);
      if (!this.updatedOnce) {
        if (whole) this.searcher = whole;
        this.titles = titles;
      }
    }
    return { kind: "restored", entries: this.searcher.size };
  }

  /** The searcher kept for `scope`; null where none is kept or it cannot be read (it is then built afresh). */
  private async read(scope: string, texts: IndexedTexts): Promise<IncrementalSearcher | null> {
    if (!this.kept) return null;
    try {
      const snapshot = await this.kept.load(scope);
      if (!snapshot) return null;
      const searcher = new IncrementalSearcher(texts);
      searcher.restore(snapshot);
      return searcher;
    } catch {
      return null;
    }
  }

  private keep(): void {
    const snapshot = this.kept && this.scope !== null && !this.titlesOnly ? this.searcher.snapshot() : null;
    // A searcher that could not be kept is built again on the next launch.
    if (snapshot) this.kept!.save(this.scope!, snapshot).catch(() => undefined);
  }

  /** Brings the searcher over the titles to the updated entries (those with a title) and keeps it, if it changed. */
  private keepTitles(order: readonly string[]): void {
    if (!this.kept || this.scope === null || this.titlesOnly) return;
    try {
      const titles = this.titles ?? new IncrementalSearcher("title");
      const entries = this.searcher.held(order, order.length).flatMap((entry) => (entry.title === "" ? [] : [titleEntry(entry)]));
      const changes = titles.update(
        entries.map((entry) => entry.id),
        entries,
      );
      const fresh = this.titles !== titles;
      this.titles = titles;
      const snapshot = fresh || searcherChanged(changes) ? titles.snapshot() : null;
      if (snapshot) this.kept.save(titlesScope(this.scope), snapshot).catch(() => undefined);
    } catch {
      // Built afresh at the next update.
      this.titles = null;
    }
  }

  private answer(id: number, run: () => SearcherReply): SearcherReply {
    try {
      return run();
    } catch (error) {
      return { kind: "failed", id, message: error instanceof Error ? error.message : String(error) };
    }
  }
}

/** What the worker talks through: its global scope in a browser. */
export interface WorkerScope {
  postMessage(message: SearcherReply): void;
  addEventListener(type: "message", listener: (event: { data: SearcherRequest }) => void): void;
}

/**
 * Answers the page's requests through `scope`, after telling it the worker started; with `kept`, from the
 * searcher kept for the page's scope. Requests are answered in order: while a kept searcher is read, the ones
 * after it wait.
 */
export function serveNoteSearcher(scope: WorkerScope, kept?: KeptSearchers): void {
  const host = new SearcherHost(kept);
  const send = (reply: SearcherReply | null) => {
    if (reply) scope.postMessage(reply);
  };
  let waiting: Promise<void> | null = null;
  const after = (previous: Promise<void>) => {
    waiting = previous;
    void previous.then(() => {
      if (waiting === previous) waiting = null;
    });
  };
  scope.addEventListener("message", (event) => {
    if (waiting) {
      after(waiting.then(() => host.handle(event.data)).then(send));
      return;
    }
    const reply = host.handle(event.data);
    if (reply instanceof Promise) after(reply.then(send));
    else send(reply);
  });
  scope.postMessage({ kind: "ready" });
}

import { IncrementalSearcher, type NoteObjInIndex, type SearcherChanges } from "./note-searcher";

// The messages between the page and the search worker, and the worker's side of them. The worker answers in the
// order it was asked, so an update is seen by every query sent after it.

/** From the page: entries to take at the next update; bring the searcher to these ids; answer a text; start afresh. */
export type SearcherRequest =
  | { kind: "stage"; entries: NoteObjInIndex[] }
  | { kind: "update"; id: number; order: string[] }
  | { kind: "find"; id: number; text: string }
  | { kind: "reset" };

/** From the worker: it started; an update or query done, or failed (the error's message). */
export type SearcherReply =
  | { kind: "ready" }
  | { kind: "updated"; id: number; changes: SearcherChanges }
  | { kind: "found"; id: number; ids: string[] }
  | { kind: "failed"; id: number; message: string };

/** The worker's side: one searcher and the entries staged for its next update. */
export class SearcherHost {
  private searcher = new IncrementalSearcher();
  private staged: NoteObjInIndex[] = [];

  /** The reply to one request, if it has one. */
  handle(request: SearcherRequest): SearcherReply | null {
    switch (request.kind) {
      case "stage":
        for (const entry of request.entries) this.staged.push(entry);
        return null;
      case "reset":
        this.searcher = new IncrementalSearcher();
        this.staged = [];
        return null;
      case "update": {
        const upserts = this.staged;
        this.staged = [];
        return this.answer(request.id, () => ({ kind: "updated", id: request.id, changes: this.searcher.update(request.order, upserts) }));
      }
      case "find":
        return this.answer(request.id, () => ({ kind: "found", id: request.id, ids: this.searcher.find(request.text).map((entry) => entry.id) }));
      default:
        return null;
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

/** Answers the page's requests through `scope`, after telling it the worker started. */
export function serveNoteSearcher(scope: WorkerScope): void {
  const host = new SearcherHost();
  scope.addEventListener("message", (event) => {
    const reply = host.handle(event.data);
    if (reply) scope.postMessage(reply);
  });
  scope.postMessage({ kind: "ready" });
}

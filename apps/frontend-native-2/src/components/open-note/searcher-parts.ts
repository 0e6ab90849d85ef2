import { IncrementalSearcher, type NoteObjInIndex, type SearcherChanges } from "./note-searcher";
import type { SliceCheckpoint } from "./page-slices";
import type { SearcherReply, SearcherRequest } from "./search-worker-host";

/** Answers of a searcher kept from an earlier launch, given before the page has brought it to any entries. */
export interface KeptSearcherAnswers {
  /** The entries it holds of these ids, in their order, at most `limit` of them. */
  held(ids: readonly string[], limit: number): Promise<NoteObjInIndex[]>;
  /** The matches of a non-empty search text, best first, as the entries it holds (one over titles holds no content). */
  find(text: string): Promise<NoteObjInIndex[]>;
}

/** The searcher of an index: in the search worker, or in the page when no worker can run. */
export interface NoteSearcherPart {
  /** Whether the searching runs in a worker. */
  readonly inWorker: boolean;
  /** Brings the searcher to exactly these entries; entry objects given to the last update are taken as unchanged. */
  update(entries: readonly NoteObjInIndex[], checkpoint: SliceCheckpoint): Promise<SearcherChanges>;
  /** The matches of a non-empty search text, best first: at once in the page, later from a worker. */
  find(text: string): NoteObjInIndex[] | Promise<NoteObjInIndex[]>;
  /** The searcher kept from an earlier launch, once it has been read; null where none was kept. */
  kept(): Promise<KeptSearcherAnswers | null>;
  close(): void;
}

/** The searcher in the page's own thread: indexing blocks the page. */
export class PageSearcher implements NoteSearcherPart {
  readonly inWorker = false;
  private readonly searcher = new IncrementalSearcher();

  async update(entries: readonly NoteObjInIndex[]): Promise<SearcherChanges> {
    const upserts = entries.filter((entry) => !this.searcher.holds(entry));
    return this.searcher.update(
      entries.map((entry) => entry.id),
      upserts,
    );
  }

  find(text: string): NoteObjInIndex[] {
    return this.searcher.find(text);
  }

  async kept(): Promise<null> {
    return null;
  }

  close(): void {}
}

/** The search worker cannot serve (it failed to start, broke or was closed): search in the page instead. */
export class SearchWorkerUnavailable extends Error {
  override name = "SearchWorkerUnavailable";
}

/** What the page talks to the worker through: a `Worker`. */
export interface SearchWorkerEndpoint {
  postMessage(message: SearcherRequest): void;
  addEventListener(type: "message", listener: (event: { data: SearcherReply }) => void): void;
  addEventListener(type: "error" | "messageerror", listener: (event: unknown) => void): void;
  terminate(): void;
}

/** How long a worker may take to report that it started before the page searches by itself. */
const READY_TIMEOUT_MS = 10_000;
/** About how much text one staging message carries, so that copying it into the message stays a short task. */
const STAGE_CHUNK_CHARS = 256 * 1024;

function describeWorkerError(event: unknown): string {
  const message = (event as { message?: unknown } | null)?.message;
  return typeof message === "string" && message !== "" ? message : "the search worker failed";
}

/**
 * The searcher in a worker. Entries new or changed since the last update are copied to it in chunks between
 * slices of page work, then one update names every entry in order; queries carry a request id and the worker
 * answers with entry ids, mapped back to the page's entries.
 */
export class SearchWorkerClient implements NoteSearcherPart {
  readonly inWorker = true;
  private nextId = 1;
  private readonly pending = new Map<number, { resolve: (reply: SearcherReply) => void; reject: (error: Error) => void }>();
  /** The entries the worker holds (as of the last update sent), by id. */
  private held = new Map<string, NoteObjInIndex>();
  private broken: SearchWorkerUnavailable | null = null;
  private readonly readyTimer: ReturnType<typeof setTimeout>;
  /** How many entries the worker's searcher holds once it has read the kept one (0: none kept, or it broke). */
  private readonly restored: Promise<number>;
  private settleRestored!: (entries: number) => void;

  /**
   * With `keptScope`, the worker starts from the searcher it kept for that scope (the account and workspace) on
   * an earlier launch, read while the page prepares its first update; with `titles` as well, from the one over the
   * scope's titles alone (a worker that only gives the first answers).
   */
  constructor(
    private readonly worker: SearchWorkerEndpoint,
    readyTimeoutMs = READY_TIMEOUT_MS,
    keptScope?: string,
    titles = false,
  ) {
    worker.addEventListener("message", (event) => this.receive(event.data));
    worker.addEventListener("error", (event) => this.fail(describeWorkerError(event)));
    worker.addEventListener("messageerror", () => this.fail("a message from the search worker could not be read"));
    this.readyTimer = setTimeout(() => this.fail("the search worker did not start"), readyTimeoutMs);
    this.restored = new Promise((resolve) => (this.settleRestored = resolve));
    if (keptScope !== undefined) this.post(titles ? { kind: "restore", scope: keptScope, titles } : { kind: "restore", scope: keptScope });
    else this.settleRestored(0);
  }

  async update(entries: readonly NoteObjInIndex[], checkpoint: SliceCheckpoint): Promise<SearcherChanges> {
    this.throwIfBroken();
    let chunk: NoteObjInIndex[] = [];
    let chars = 0;
    for (const entry of entries) {
      if (this.held.get(entry.id) === entry) continue;
      chunk.push(entry);
      chars += entry.title.length + entry.content.length;
      if (chars < STAGE_CHUNK_CHARS) continue;
      this.post({ kind: "stage", entries: chunk });
      chunk = [];
      chars = 0;
      const pause = checkpoint();
      if (pause) await pause;
      this.throwIfBroken();
    }
    if (chunk.length > 0) this.post({ kind: "stage", entries: chunk });
    this.held = new Map(entries.map((entry) => [entry.id, entry]));
    try {
      const reply = await this.request((id) => ({ kind: "update", id, order: entries.map((entry) => entry.id) }));
      return (reply as Extract<SearcherReply, { kind: "updated" }>).changes;
    } catch (error) {
      if (!(error instanceof SearchWorkerUnavailable) && !this.broken) {
        // The worker's searcher may be half updated: the next update starts it afresh from every entry.
        this.held = new Map();
        this.post({ kind: "reset" });
      }
      throw error;
    }
  }

  find(text: string): Promise<NoteObjInIndex[]> {
    const known = this.held;
    return this.request((id) => ({ kind: "find", id, text })).then((reply) =>
      (reply as Extract<SearcherReply, { kind: "found" }>).ids.flatMap((id) => known.get(id) ?? this.held.get(id) ?? []),
    );
  }

  /**
   * The worker's searcher as read from the one kept for the scope, answering with its own entries: the page holds
   * none of them before its first update.
   */
  async kept(): Promise<KeptSearcherAnswers | null> {
    if ((await this.restored) === 0 || this.broken) return null;
    return {
      held: (ids, limit) =>
        this.request((id) => ({ kind: "held", id, ids: [...ids], limit })).then((reply) => (reply as Extract<SearcherReply, { kind: "held" }>).entries),
      find: (text) =>
        this.request((id) => ({ kind: "find", id, text, entries: true })).then((reply) => (reply as Extract<SearcherReply, { kind: "found" }>).entries ?? []),
    };
  }

  close(): void {
    this.fail("the search worker was closed");
  }

  private post(message: SearcherRequest): void {
    this.throwIfBroken();
    try {
      this.worker.postMessage(message);
    } catch (error) {
      this.fail(error instanceof Error ? error.message : String(error));
      this.throwIfBroken();
    }
  }

  private request(message: (id: number) => SearcherRequest): Promise<SearcherReply> {
    if (this.broken) return Promise.reject(this.broken);
    const id = this.nextId++;
    const answered = new Promise<SearcherReply>((resolve, reject) => this.pending.set(id, { resolve, reject }));
    try {
      this.post(message(id));
    } catch (error) {
      this.pending.delete(id);
      return Promise.reject(error);
    }
    return answered;
  }

  private receive(reply: SearcherReply): void {
    clearTimeout(this.readyTimer);
    if (reply.kind === "ready") return;
    if (reply.kind === "restored") {
      this.settleRestored(reply.entries);
      return;
    }
    const waiting = this.pending.get(reply.id);
    if (!waiting) return;
    this.pending.delete(reply.id);
    if (reply.kind === "failed") waiting.reject(new Error(reply.message));
    else waiting.resolve(reply);
  }

  private fail(reason: string): void {
    clearTimeout(this.readyTimer);
    if (this.broken) return;
    this.broken = new SearchWorkerUnavailable(reason);
    this.settleRestored(0);
    for (const waiting of this.pending.values()) waiting.reject(this.broken);
    this.pending.clear();
    this.worker.terminate();
  }

  private throwIfBroken(): void {
    if (this.broken) throw this.broken;
  }
}

import type { KeptSearchers } from "./kept-searchers";
import { serveNoteSearcher, type SearcherReply, type SearcherRequest } from "./search-worker-host";
import type { SearchWorkerEndpoint } from "./searcher-parts";

type Listener = (event: never) => void;

/**
 * For tests: the search worker in this thread. Messages are copied as `postMessage` copies them and delivered
 * when `deliver` is called (or after each post, with `auto`), so a test decides when and in which order the
 * worker answers; `crash` fails it as a worker whose script broke.
 */
export class LoopbackSearchWorker implements SearchWorkerEndpoint {
  private readonly listeners = new Map<string, Listener[]>();
  private readonly toWorker: SearcherRequest[] = [];
  private workerListener: ((event: { data: SearcherRequest }) => void) | null = null;
  /** Replies the worker sent and the page has not received yet. */
  readonly replies: SearcherReply[] = [];
  /** Every request the page sent, in order. */
  readonly requests: SearcherRequest[] = [];
  terminated = false;

  /** `kept`: where the worker keeps its searchers between launches. */
  constructor(private readonly options: { auto?: boolean; start?: boolean; kept?: KeptSearchers } = {}) {
    if (options.start !== false) {
      serveNoteSearcher({
        postMessage: (reply) => {
          this.replies.push(structuredClone(reply));
          if (this.options.auto !== false) queueMicrotask(() => this.deliver());
        },
        addEventListener: (_type, listener) => {
          this.workerListener = listener;
        },
      }, options.kept);
    }
  }

  postMessage(message: SearcherRequest): void {
    if (this.terminated) return;
    const copy = structuredClone(message);
    this.requests.push(copy);
    this.toWorker.push(copy);
    if (this.options.auto !== false) queueMicrotask(() => this.deliver());
  }

  addEventListener(type: string, listener: Listener): void {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }

  terminate(): void {
    this.terminated = true;
  }

  /** Lets the worker handle what it was sent, then hands the page the replies (in `order` when given). */
  deliver(order?: (replies: SearcherReply[]) => SearcherReply[]): void {
    if (this.terminated) return;
    for (const request of this.toWorker.splice(0)) this.workerListener?.({ data: request });
    const replies = this.replies.splice(0);
    for (const reply of order ? order(replies) : replies) this.emit("message", { data: reply });
  }

  crash(message = "worker script failed"): void {
    this.emit("error", { message });
  }

  private emit(type: string, event: unknown): void {
    for (const listener of this.listeners.get(type) ?? []) listener(event as never);
  }
}

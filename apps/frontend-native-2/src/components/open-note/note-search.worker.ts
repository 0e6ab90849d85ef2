import { indexedDbKeptSearchers } from "./kept-searchers";
import { serveNoteSearcher, type WorkerScope } from "./search-worker-host";

// The open-note searcher, off the page's main thread: indexing ten thousand notes takes seconds.
serveNoteSearcher(self as unknown as WorkerScope, typeof indexedDB === "undefined" ? undefined : indexedDbKeptSearchers());

import { afterEach, describe, expect, it, vi } from "vitest";
import { LatestAnswer } from "./latest-answer";
import { LoopbackSearchWorker } from "./loopback-search-worker";
import { createNoteSearch, IncrementalNoteIndex, type NoteObjInIndex, type NoteSearch } from "./note-search";
import { SearcherHost, type SearcherReply } from "./search-worker-host";
import { SearchWorkerClient, SearchWorkerUnavailable } from "./searcher-parts";

const entry = (id: string, title: string, content = `# ${title}`): NoteObjInIndex => ({ id, title, content });
const fixture = [
  entry("a", "Meeting", "# Meeting\n\nRoom booking"),
  entry("b", "Budget review", "# Budget review\n\nQuarter numbers"),
  entry("c", "Roadmap", "# Roadmap\n\nLaunch in May"),
  entry("d", "Travel plan", "# Travel plan\n\nTrains to Lyon"),
];
const noPause = () => undefined;
const idsOf = (rows: readonly NoteObjInIndex[]) => rows.map((row) => row.id);

/** A promise and the hands that settle it. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe("LatestAnswer", () => {
  const recorder = () => {
    const shown: string[] = [];
    const failures: string[] = [];
    const latest = new LatestAnswer({
      rows: (rows, text) => shown.push(`${text}:${idsOf(rows).join(",")}`),
      failed: (_error, text) => failures.push(text),
    });
    return { latest, shown, failures };
  };

  it.each<[string, ("m" | "me")[], string[]]>([
    ["answers arriving in order are each shown", ["m", "me"], ["m:a", "me:a,b"]],
    ["an older text's answer arriving after the newer one's is dropped", ["me", "m"], ["me:a,b"]],
  ])("%s", async (_case, settleOrder, expected) => {
    const { latest, shown } = recorder();
    const pending = { m: deferred<NoteObjInIndex[]>(), me: deferred<NoteObjInIndex[]>() };
    const search: NoteSearch = (text) => pending[text as "m" | "me"].promise;
    latest.ask(search, "m");
    latest.ask(search, "me");
    const rows = { m: [fixture[0]!], me: [fixture[0]!, fixture[1]!] };
    for (const text of settleOrder) {
      pending[text].resolve(rows[text]);
      await pending[text].promise;
    }
    await Promise.resolve();
    expect(shown).toEqual(expected);
  });

  it("an answer given at once is shown before ask returns", () => {
    const { latest, shown } = recorder();
    latest.ask(() => [fixture[2]!], "road");
    expect(shown).toEqual(["road:c"]);
  });

  it("an older text's failure arriving after the newer text's rows is dropped", async () => {
    const { latest, failures, shown } = recorder();
    const old = deferred<NoteObjInIndex[]>();
    latest.ask(() => old.promise, "m");
    latest.ask(() => [fixture[0]!], "me");
    old.reject(new Error("searcher failed"));
    await old.promise.catch(() => undefined);
    await Promise.resolve();
    expect(failures).toEqual([]);
    expect(shown).toEqual(["me:a"]);
  });

  it("a failure of the latest text is reported", async () => {
    const { latest, failures } = recorder();
    latest.ask(() => Promise.reject(new Error("searcher failed")), "me");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(failures).toEqual(["me"]);
  });

  it("after cancel no answer still on its way is shown", async () => {
    const { latest, shown } = recorder();
    const pending = deferred<NoteObjInIndex[]>();
    latest.ask(() => pending.promise, "m");
    latest.cancel();
    pending.resolve([fixture[0]!]);
    await pending.promise;
    expect(shown).toEqual([]);
  });
});

describe("SearcherHost", () => {
  it("an update naming an entry it was never given fails and leaves the searcher as it was", () => {
    const host = new SearcherHost();
    host.handle({ kind: "stage", entries: fixture });
    expect(host.handle({ kind: "update", id: 1, order: fixture.map((e) => e.id) })).toMatchObject({ kind: "updated" });
    expect(host.handle({ kind: "update", id: 2, order: ["a", "zz"] })).toEqual({
      kind: "failed",
      id: 2,
      message: "The search index has no entry for note zz",
    });
    expect(host.handle({ kind: "find", id: 3, text: "lyon" })).toEqual({ kind: "found", id: 3, ids: ["d"] });
  });
});

describe("SearchWorkerClient", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  const built = async (worker = new LoopbackSearchWorker()) => {
    const client = new SearchWorkerClient(worker);
    await client.update(fixture, noPause);
    return { client, worker };
  };

  it("answers each query by its request id when the worker's replies come out of order, with the page's own entries", async () => {
    const worker = new LoopbackSearchWorker({ auto: false });
    const client = new SearchWorkerClient(worker);
    const update = client.update(fixture, noPause);
    worker.deliver();
    await update;
    const budget = client.find("budget");
    const lyon = client.find("lyon");
    worker.deliver((replies) => [...replies].reverse());
    const [budgetRows, lyonRows] = await Promise.all([budget, lyon]);
    expect(idsOf(budgetRows)).toEqual(["b"]);
    expect(lyonRows[0]).toBe(fixture[3]);
  });

  it("copies to the worker only the entries new or changed since the last update", async () => {
    const { client, worker } = await built();
    const changed = entry("c", "Roadmap", "# Roadmap\n\nLaunch in June");
    worker.requests.length = 0;
    const changes = await client.update([entry("e", "Ideas"), fixture[0]!, fixture[1]!, changed], noPause);
    const staged = worker.requests.flatMap((request) => (request.kind === "stage" ? idsOf(request.entries) : []));
    expect(staged).toEqual(["e", "c"]);
    expect(changes).toEqual({ upserted: 2, removed: 1, rebuilt: false });
  });

  it("splits a large first update into several staging messages, every entry sent once", async () => {
    const big = Array.from({ length: 40 }, (_, i) => entry(`n${i}`, `Topic ${i}`, "x".repeat(20_000)));
    const worker = new LoopbackSearchWorker();
    let pauses = 0;
    await new SearchWorkerClient(worker).update(big, () => {
      pauses += 1;
      return undefined;
    });
    const stages = worker.requests.filter((request) => request.kind === "stage");
    expect(stages.length).toBeGreaterThan(1);
    expect(pauses).toBe(stages.length - 1);
    expect(stages.flatMap((request) => idsOf(request.entries))).toEqual(idsOf(big));
  });

  it("after the worker fails an update it starts afresh: the next update sends every entry again", async () => {
    const worker = new LoopbackSearchWorker({ auto: false });
    const client = new SearchWorkerClient(worker);
    const first = client.update(fixture, noPause);
    worker.deliver((replies) =>
      replies.map((reply): SearcherReply => (reply.kind === "updated" ? { kind: "failed", id: reply.id, message: "out of memory" } : reply)),
    );
    await expect(first).rejects.toThrow("out of memory");
    await expect(first).rejects.not.toBeInstanceOf(SearchWorkerUnavailable);
    worker.requests.length = 0;
    const second = client.update(fixture, noPause);
    worker.deliver();
    expect(await second).toMatchObject({ rebuilt: true, upserted: 4 });
    expect(worker.requests.flatMap((request) => (request.kind === "stage" ? idsOf(request.entries) : []))).toEqual(idsOf(fixture));
  });

  it.each<[string, (worker: LoopbackSearchWorker) => void, string]>([
    ["its script fails", (worker) => worker.crash("SyntaxError in worker"), "SyntaxError in worker"],
    ["its error carries no message", (worker) => worker.crash(""), "the search worker failed"],
  ])("when %s, waiting requests fail as unavailable and the worker is ended", async (_case, breakIt, message) => {
    const worker = new LoopbackSearchWorker({ auto: false });
    const client = new SearchWorkerClient(worker);
    const update = client.update(fixture, noPause);
    breakIt(worker);
    await expect(update).rejects.toThrow(new SearchWorkerUnavailable(message));
    await expect(client.find("lyon")).rejects.toBeInstanceOf(SearchWorkerUnavailable);
    expect(worker.terminated).toBe(true);
  });

  it("a worker that never reports that it started counts as unavailable after the wait", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const client = new SearchWorkerClient(new LoopbackSearchWorker({ start: false }), 1000);
    const update = client.update(fixture, noPause);
    const failure = expect(update).rejects.toThrow("the search worker did not start");
    await vi.advanceTimersByTimeAsync(1000);
    await failure;
  });

  it("a worker that reported that it started is not given up on while it indexes", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const worker = new LoopbackSearchWorker({ auto: false });
    const client = new SearchWorkerClient(worker, 1000);
    worker.deliver();
    const update = client.update(fixture, noPause);
    await vi.advanceTimersByTimeAsync(5000);
    worker.deliver();
    expect(await update).toMatchObject({ rebuilt: true });
  });
});

describe("IncrementalNoteIndex with a search worker that cannot serve", () => {
  const fresh = createNoteSearch(fixture);
  const queries = ["meeting", "meetign", "lyon", "zzz"];
  const sameAnswers = async (search: NoteSearch) => {
    for (const text of queries) expect(idsOf(await search(text)), text).toEqual(idsOf(fresh(text)));
  };

  it("no worker could be created: the page searches, told as not in a worker", async () => {
    const index = new IncrementalNoteIndex({ searcher: () => undefined });
    const { search, changes } = await index.update(fixture);
    expect(changes).toMatchObject({ inWorker: false, rebuilt: true });
    await sameAnswers(search);
  });

  const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

  it.each([
    ["before the build asks it anything", false],
    ["while the first build waits for it", true],
  ])("the worker breaks %s: the build finishes in the page", async (_case, waitForRequests) => {
    const worker = new LoopbackSearchWorker({ auto: false });
    const fallbacks: string[] = [];
    const index = new IncrementalNoteIndex({
      searcher: () => new SearchWorkerClient(worker),
      onFallback: (error) => fallbacks.push(error.message),
    });
    const built = index.update(fixture);
    if (waitForRequests) {
      await nextTask();
      expect(worker.requests.map((request) => request.kind)).toEqual(["stage", "update"]);
    }
    worker.crash("worker script failed");
    const { search, changes } = await built;
    expect(changes).toMatchObject({ inWorker: false, rebuilt: true, upserted: 4 });
    expect(fallbacks).toEqual(["worker script failed"]);
    await sameAnswers(search);
  });

  it("the worker breaks after the build: the next queries are answered from the page", async () => {
    const worker = new LoopbackSearchWorker();
    const fallbacks: string[] = [];
    const index = new IncrementalNoteIndex({
      searcher: () => new SearchWorkerClient(worker),
      onFallback: (error) => fallbacks.push(error.message),
    });
    const { search, changes } = await index.update(fixture);
    expect(changes.inWorker).toBe(true);
    worker.crash("worker ran out of memory");
    await Promise.all(queries.map((text) => search(text)));
    await sameAnswers(search);
    expect(fallbacks).toEqual(["worker ran out of memory"]);
  });

  it("a failure of the searcher itself is the build's failure, not a fallback", async () => {
    const worker = new LoopbackSearchWorker({ auto: false });
    const fallbacks: string[] = [];
    const index = new IncrementalNoteIndex({ searcher: () => new SearchWorkerClient(worker), onFallback: (e) => fallbacks.push(e.message) });
    const built = index.update(fixture);
    await nextTask();
    worker.deliver((replies) =>
      replies.map((reply): SearcherReply => (reply.kind === "updated" ? { kind: "failed", id: reply.id, message: "index too large" } : reply)),
    );
    await expect(built).rejects.toThrow("index too large");
    expect(fallbacks).toEqual([]);
  });
});

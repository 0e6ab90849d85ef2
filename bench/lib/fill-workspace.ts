// Fills a workspace with generated notes from further sessions of the signed-in person's sync account (as if
// written on another computer), with the workspace's own `newNote`: the same records the page makes. The
// page then reads them from the sync server on its next launch.
//
// The writing happens in child processes, each a fresh session writing one chunk of the notes and exiting:
// a session's memory grows with every note it has written (each character of a text is a value of its own),
// and its collections slow the writing down more and more, so one long session writes its 10,000th note
// several times slower than its first. Chunks follow each other, so the notes list ends newest first.
//
// From a script: `fillWorkspace(pageSyncAccount(localStorage), workspaceId, count, console.log)`, or run
//   npx tsx bench/lib/fill-workspace.ts <workspace id> <count>   (the account as JSON on standard input,
//   {"accountID": ..., "accountSecret": ...}; the ids of the oldest and newest notes printed as JSON)
import { fork } from "node:child_process";
import fs from "node:fs";
import { fileURLToPath } from "node:url";
import type { Account } from "jazz-tools";
import { noteHtml } from "./workspace-probes.ts";

const SYNC_URL = process.env.SUNDEW_BENCH_SYNC_URL ?? "ws://127.0.0.1:4200/?key=dev@sundew.local";
/** Notes one session writes before the next takes over. */
const CHUNK = Number(process.env.BENCH_FILL_CHUNK ?? 500);
/** Notes written between two waits until the sync server holds them. */
const SYNC_EVERY = 100;
const SYNC_TIMEOUT_MS = 600_000;
/** The argument that starts this module as a writer of one chunk. */
const CHUNK_SWITCH = "--write-chunk";

export interface SyncCredentials {
  accountID: string;
  accountSecret: string;
}

/** The sync account the page keeps in its local storage (the value of "jazz-logged-in-secret"). */
export function pageSyncAccount(localStorage: Record<string, string>): SyncCredentials {
  const raw = localStorage["jazz-logged-in-secret"];
  if (!raw) throw new Error("the page keeps no sync account");
  const { accountID, accountSecret } = JSON.parse(raw) as SyncCredentials;
  return { accountID, accountSecret };
}

/** One session's share: notes `from`..`to`, oldest first. */
interface Chunk {
  credentials: SyncCredentials;
  workspaceId: string;
  from: number;
  to: number;
}

interface ChunkDone {
  firstId: string;
  lastId: string;
}

/**
 * Creates generated notes `1`..`count` (oldest first, so note `count` ends up newest) in the workspace with the
 * workspace's own `newNote`, as the person who made the workspace's first note, and waits until the sync server
 * holds them all. Resolves to the ids of the oldest and the newest of them.
 */
export async function fillWorkspace(
  credentials: SyncCredentials,
  workspaceId: string,
  count: number,
  log: (line: string) => void,
): Promise<{ oldestId: string; newestId: string }> {
  let oldestId = "";
  let newestId = "";
  const started = Date.now();
  for (let from = 1; from <= count; from += CHUNK) {
    const to = Math.min(count, from + CHUNK - 1);
    const chunkStarted = Date.now();
    const done = await inChildProcess<Chunk, ChunkDone>(thisFile, CHUNK_SWITCH, { credentials, workspaceId, from, to });
    if (from === 1) oldestId = done.firstId;
    newestId = done.lastId;
    const seconds = (Date.now() - chunkStarted) / 1000;
    log(`  ${to} of ${count} notes written and synced (${((Date.now() - started) / 1000).toFixed(1)} s; the last ${to - from + 1} in ${seconds.toFixed(1)} s)`);
  }
  return { oldestId, newestId };
}

/**
 * Runs `file` with `childSwitch` as a child process, hands it `input` and resolves to what it answers
 * (`answerInChild` on the child's side).
 */
export function inChildProcess<In, Out>(file: string, childSwitch: string, input: In): Promise<Out> {
  const child = fork(file, [childSwitch], {
    execArgv: ["--import", "tsx"],
    stdio: ["ignore", "inherit", "inherit", "ipc"],
  });
  return new Promise<Out>((resolve, reject) => {
    let answer: { done: Out } | undefined;
    let failure = "";
    child.on("message", (message: { done?: Out; error?: string }) => {
      if ("done" in message) answer = { done: message.done as Out };
      else failure = message.error ?? "";
    });
    child.once("exit", (code) => {
      if (answer) resolve(answer.done);
      else reject(new Error(`the child process ${childSwitch} failed (exit ${code}): ${failure}`));
    });
    child.send(input as never);
  });
}

/** In a child process of `inChildProcess`: answers its input with `work`'s result (or its failure) and ends. */
export function answerInChild<In, Out>(work: (input: In) => Promise<Out>): void {
  process.once("message", (input: In) => {
    work(input).then(
      (done) => process.send!({ done }, () => process.exit(0)),
      (error: unknown) => process.send!({ error: error instanceof Error ? error.stack : String(error) }, () => process.exit(1)),
    );
  });
}

/** A fresh session of the sync account on the sync server for `work`, ended after it. */
export async function withSession<T>(credentials: SyncCredentials, work: (me: Account) => Promise<T>): Promise<T> {
  // Before the shared model loads: the origin of object identifiers the page is built with.
  await import("../../services/src/notes-origin-setting.ts");
  const { startWorker } = await import("jazz-tools/worker");
  const { WebSocket } = await import("ws");
  const { worker, shutdownWorker, waitForConnection } = await startWorker({
    ...credentials,
    syncServer: SYNC_URL,
    WebSocket: WebSocket as never,
    skipInboxLoad: true,
    asActiveAccount: false,
  });
  try {
    await waitForConnection();
    return await work(worker);
  } finally {
    await shutdownWorker();
  }
}

/** In a child process: one session writes its chunk, waits until the sync server holds it, and ends. */
async function writeChunk({ credentials, workspaceId, from, to }: Chunk): Promise<ChunkDone> {
  return withSession(credentials, async (worker) => {
    const { Entry, SundewWorkspace } = await import("@sundew/jazz-schema");
    const { workspaceActions } = await import("@sundew/shared-model");
    const workspace = await SundewWorkspace.load(workspaceId, {
      resolve: { activityFeed: true, notes: true, tags: true, collections: true, quests: true, attachments: true },
      loadAs: worker,
    });
    if (!workspace.$isLoaded) throw new Error(`the workspace ${workspaceId} does not load`);
    // The oldest note is the one the workspace began with, made by its person.
    const first = workspace.notes.at(-1);
    const intro = first ? await Entry.load(first.$jazz.id, { loadAs: worker }) : null;
    if (!intro?.$isLoaded) throw new Error("the workspace's first note does not load");
    const actions = workspaceActions({ clerkUserId: intro.creatorClerkUserId, workspace, loadAs: worker });
    let firstId = "";
    let lastId = "";
    for (let n = from; n <= to; n++) {
      lastId = actions.newNote({ text: noteHtml(n) }).$jazz.id;
      if (n === from) firstId = lastId;
      if ((n - from + 1) % SYNC_EVERY === 0 || n === to) await worker.$jazz.waitForAllCoValuesSync({ timeout: SYNC_TIMEOUT_MS });
    }
    return { firstId, lastId };
  });
}

const thisFile = fileURLToPath(import.meta.url);
if (process.argv[1] === thisFile && process.argv[2] === CHUNK_SWITCH && process.send) {
  answerInChild(writeChunk);
} else if (process.argv[1] === thisFile) {
  const [workspaceId, count] = process.argv.slice(2);
  if (!workspaceId || !(Number(count) > 0)) {
    console.error("usage: npx tsx bench/lib/fill-workspace.ts <workspace id> <count>  (the sync account as JSON on standard input)");
    process.exit(2);
  }
  const credentials = JSON.parse(fs.readFileSync(0, "utf8")) as SyncCredentials;
  fillWorkspace(credentials, workspaceId, Number(count), (line) => console.error(line)).then(
    (ids) => console.log(JSON.stringify(ids)),
    (error: unknown) => {
      console.error(error);
      process.exit(1);
    },
  );
}

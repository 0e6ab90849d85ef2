// The sync server's memory with a large workspace: the real server (SQLite on disk, in a process of its own,
// as `make run` starts it) with and without its value collector.
//   fill     a new sync account makes a workspace and its first note, then child processes of that account
//            write BENCH_NOTES (default 10,000) generated notes of about 1 KB with the workspace's own `newNote`
//            (lib/fill-workspace.ts), waiting until the server holds them; the server is stopped;
//   per run  (collector off, then on) the server starts again on that store: its memory idle after the
//            restart, then child processes of the same account (BENCH_READ_CHUNK notes each, default 1,000)
//            load every note with its whole text once, and its memory right after, and once more after the
//            collector's age and interval have passed (BENCH_SETTLE_MS beyond them, default 15,000), idle;
//            also once half of the notes were read.
// Memory is the server process's RSS and PSS (/proc), with the values it then holds whole in memory.
// Targets, with the collector: after every note was read once the server holds <= 1.5x what it holds after the
// restart, and the second half of the reads adds <= 10 % (its memory bounded by what clients use at once, not
// by everything they ever read); without it for comparison.
// The server listens on a free port of its own, so the run waits for no other. Run: npx tsx bench/sync-server-memory.ts
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { DEFAULT_COLLECTOR, type CollectorSettings } from "../services/src/sync-server.ts";
import { startSyncServerProcess, type SyncServerProcess } from "../services/src/sync-process.ts";
import { answerInChild, inChildProcess, withSession, type SyncCredentials } from "./lib/fill-workspace.ts";
import { pssKiB, rssKiB } from "./lib/proc.ts";

const noteCount = Number(process.env.BENCH_NOTES ?? 10_000);
const readChunk = Number(process.env.BENCH_READ_CHUNK ?? 1_000);
const settleMs = Number(process.env.BENCH_SETTLE_MS ?? 15_000);
/** Notes one reader loads at once. */
const READ_AT_ONCE = 50;
const READ_SWITCH = "--read-notes";
const LIMIT = 1.5;
/** The second half of the reads may add this much: what the server holds does not grow with what was read. */
const HALF_LIMIT = 1.1;

interface Memory {
  rssMiB: number;
  pssMiB: number;
  loaded: number;
  heapMiB: number;
  externalMiB: number;
}

interface ReadShare {
  credentials: SyncCredentials;
  workspaceId: string;
  from: number;
  to: number;
}

interface ReadDone {
  notes: number;
  characters: number;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib: number) => kib / 1024;

/** The server process's memory, and the values it holds whole (counted without a collector pass when it is off). */
async function memoryOf(server: SyncServerProcess): Promise<Memory> {
  const rssMiB = mib(rssKiB(server.pid));
  const pssMiB = mib(pssKiB(server.pid));
  const { loaded, heapUsed, external } = await server.collect();
  return { rssMiB, pssMiB, loaded, heapMiB: heapUsed / 2 ** 20, externalMiB: external / 2 ** 20 };
}

const line = (m: Memory) =>
  `RSS ${m.rssMiB.toFixed(1)} MiB, PSS ${m.pssMiB.toFixed(1)} MiB (JavaScript heap ${m.heapMiB.toFixed(1)} MiB, outside it ${m.externalMiB.toFixed(1)} MiB), ${m.loaded} values held`;

/** A new sync account with a workspace whose first note it wrote, as the shell's sign-up leaves it. */
async function newWorkspace(syncUrl: string): Promise<{ credentials: SyncCredentials; workspaceId: string }> {
  await import("../services/src/notes-origin-setting.ts");
  const { createSyncAccount } = await import("../services/src/backend/worker.ts");
  const { Group } = await import("jazz-tools");
  const { createWorkspaceRecord } = await import("@sundew/jazz-schema");
  const { workspaceActions } = await import("@sundew/shared-model");
  const { account, close } = await createSyncAccount(syncUrl, "bench");
  try {
    const workspace = createWorkspaceRecord(Group.create({ owner: account }), { name: "bench", clerkId: "org_bench" });
    workspaceActions({ clerkUserId: "user_bench", workspace: workspace as never, loadAs: account }).newNote({ text: "<p>first</p>" });
    await account.$jazz.waitForAllCoValuesSync();
    return { credentials: { accountID: account.$jazz.id, accountSecret: account.$jazz.localNode.agentSecret }, workspaceId: workspace.$jazz.id };
  } finally {
    close();
  }
}

/** In a child process: one session loads notes `from`..`to` of the list (newest first) with their whole texts. */
async function readNotes({ credentials, workspaceId, from, to }: ReadShare): Promise<ReadDone> {
  const { Entry, SundewWorkspace } = await import("@sundew/jazz-schema");
  return withSession(credentials, async (me) => {
    const workspace = await SundewWorkspace.load(workspaceId, { resolve: { notes: true }, loadAs: me });
    if (!workspace.$isLoaded) throw new Error(`the workspace ${workspaceId} does not load`);
    const ids = Array.from(workspace.notes.$jazz.refs, (ref) => ref.id).slice(from - 1, to);
    let characters = 0;
    for (let at = 0; at < ids.length; at += READ_AT_ONCE) {
      const notes = await Promise.all(ids.slice(at, at + READ_AT_ONCE).map((id) => Entry.load(id, { resolve: { text: true }, loadAs: me })));
      for (const note of notes) {
        if (!note.$isLoaded) throw new Error(`a note does not load: ${note.$jazz.id}`);
        characters += note.text.toString().length;
      }
    }
    return { notes: ids.length, characters };
  });
}

/** Every note read once, by child processes of `readChunk` notes each; `half` runs once half of them are read. */
async function readAll(share: Omit<ReadShare, "from" | "to">, count: number, half: () => Promise<void>): Promise<ReadDone> {
  const total = { notes: 0, characters: 0 };
  let halfDone = false;
  for (let from = 1; from <= count; from += readChunk) {
    const done = await inChildProcess<ReadShare, ReadDone>(fileURLToPath(import.meta.url), READ_SWITCH, { ...share, from, to: Math.min(count, from + readChunk - 1) });
    total.notes += done.notes;
    total.characters += done.characters;
    if (!halfDone && total.notes * 2 >= count) {
      halfDone = true;
      await half();
    }
  }
  return total;
}

interface Run {
  collector: CollectorSettings | false;
  restarted: Memory;
  half: Memory;
  read: Memory;
  settled: Memory;
  readSeconds: number;
  done: ReadDone;
}

async function measure(dbPath: string, collector: CollectorSettings | false, share: Omit<ReadShare, "from" | "to">): Promise<Run> {
  const name = collector ? "with the collector" : "without the collector";
  console.log(`\n--- ${name} ---`);
  const server = await startSyncServerProcess({ port: 0, dbPath, collector });
  try {
    await sleep(settleMs);
    const restarted = await memoryOf(server);
    console.log(`  after the restart: ${line(restarted)}`);
    const started = Date.now();
    process.env.SUNDEW_BENCH_SYNC_URL = `${server.url}/?key=bench@sundew.local`;
    let half: Memory | undefined;
    const done = await readAll(share, noteCount + 1, async () => {
      half = await memoryOf(server);
      console.log(`  half of the notes read: ${line(half)}`);
    });
    const readSeconds = (Date.now() - started) / 1000;
    const read = await memoryOf(server);
    console.log(`  every note read once (${done.notes} notes, ${done.characters} characters, ${readSeconds.toFixed(1)} s): ${line(read)}`);
    await sleep((collector ? collector.maxAgeMs + collector.intervalMs : 0) + settleMs);
    const settled = await memoryOf(server);
    console.log(`  then idle${collector ? " past the collector's age and interval" : ""}: ${line(settled)}`);
    return { collector, restarted, half: half!, read, settled, readSeconds, done };
  } finally {
    await server.stop();
  }
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "bench-sync-memory-"));
  const dbPath = path.join(work, "sync.sqlite");
  try {
    console.log(`Filling a workspace of ${noteCount} notes on the sync server (SQLite, ${dbPath})...`);
    const filler = await startSyncServerProcess({ port: 0, dbPath });
    const syncUrl = `${filler.url}/?key=bench@sundew.local`;
    process.env.SUNDEW_BENCH_SYNC_URL = syncUrl;
    const fillStarted = Date.now();
    let share: Omit<ReadShare, "from" | "to">;
    try {
      share = await newWorkspace(syncUrl);
      const { fillWorkspace } = await import("./lib/fill-workspace.ts");
      await fillWorkspace(share.credentials, share.workspaceId, noteCount, (l) => console.log(l));
      console.log(`  filled in ${((Date.now() - fillStarted) / 1000).toFixed(1)} s; the server then: ${line(await memoryOf(filler))}`);
    } finally {
      await filler.stop();
    }

    const runs = [await measure(dbPath, false, share), await measure(dbPath, DEFAULT_COLLECTOR, share)];
    const [off, on] = runs as [Run, Run];
    const ratio = (run: Run, m: Memory) => m.rssMiB / run.restarted.rssMiB;
    console.log(`\nSync server with ${noteCount} notes (RSS; load ${os.loadavg().map((l) => l.toFixed(1)).join(", ")}):`);
    for (const run of runs) {
      const label = run.collector ? `with the collector (age ${run.collector.maxAgeMs / 1000} s, every ${run.collector.intervalMs / 1000} s)` : "without the collector";
      console.log(
        `  ${label}: after the restart ${run.restarted.rssMiB.toFixed(1)} MiB; every note read once ${run.read.rssMiB.toFixed(1)} MiB (${ratio(run, run.read).toFixed(2)}x), ` +
          `then idle ${run.settled.rssMiB.toFixed(1)} MiB (${ratio(run, run.settled).toFixed(2)}x); reading took ${run.readSeconds.toFixed(1)} s`,
      );
    }
    const met = ratio(on, on.settled) <= LIMIT;
    console.log(`  with the collector, idle after every note was read once / after the restart: ${ratio(on, on.settled).toFixed(2)}x (target <= ${LIMIT}x: ${met ? "met" : "not met"})`);
    const growth = (run: Run) => run.read.rssMiB / run.half.rssMiB;
    console.log(
      `  with the collector, all notes read / half of them read: ${growth(on).toFixed(2)}x (target <= ${HALF_LIMIT}x: ${growth(on) <= HALF_LIMIT ? "met" : "not met"}); ` +
        `without it ${growth(off).toFixed(2)}x (for comparison)`,
    );
    console.log(`  right after the reads: ${ratio(on, on.read).toFixed(2)}x with the collector, ${ratio(off, off.read).toFixed(2)}x without (for comparison)`);
    console.log(`  with / without the collector, idle after the reads: ${(on.settled.rssMiB / off.settled.rssMiB).toFixed(2)}x`);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

const thisFile = fileURLToPath(import.meta.url);
if (process.argv[1] === thisFile && process.argv[2] === READ_SWITCH && process.send) {
  answerInChild(readNotes);
} else if (process.argv[1] === thisFile) {
  main().catch((error: unknown) => {
    console.error(error);
    process.exit(1);
  });
}

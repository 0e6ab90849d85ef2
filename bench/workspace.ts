// How the program's cost grows with the workspace: start-up to the newest note ready to type, memory, the
// open-note search, and writing many notes, each figure printed with its target and whether it is met.
//   preparation  per workspace size of BENCH_SIZES (default 10,1000,10000), a new account signs up in the
//                shell (local services, temporary data folders, the sync server in a process of its own) and
//                gets its personal workspace; then further sessions of the same sync account, each a child
//                process writing 500 (lib/fill-workspace.ts), write the generated notes of about 1 KB each
//                with the workspace's own `newNote` and wait until the sync server holds them. One
//                untimed launch of the shell reads the workspace from the sync server and opens the open-note
//                search once, so every note is in the page's local store;
//   start-up     BENCH_RUNS (default 3) launches of the shell on that profile, each timed from launch (a
//                wrapper notes the moment WebKitWebDriver starts the program) to "workspace ready": the
//                address names the newest note, the note panel's editor (ProseMirror) is contenteditable
//                and its first block holds that note's title. Whether the editor also holds the keyboard
//                focus is printed beside it. The page is polled every 5 ms from the first moment the
//                harness can run a script in it;
//   memory       PSS of the whole process tree (/proc/<pid>/smaps_rollup of the program and every process
//                below it) on the last launch, once the notes list has drawn its cards and the page has been
//                left idle for BENCH_SETTLE_MS (default 5,000); the page's own memory is that minus the floor's
//                tree (bench/floor/floor.c on its trivial page, started the same way, idle as long);
//   search       on the first timed launch (its kept entries and searcher thrown away and the page loaded again: a first launch), the second
//                and every later one but the last (later launches; the summary takes the second), right when the
//                workspace is ready: the "Open note" dialog opens, the oldest
//                note's title is typed, and the time until a result row names it, with the longest block of the
//                page's main thread meanwhile;
//   writing      a workspace of its own gets BENCH_WRITE_NOTES (default 2,000) notes through the page's own
//                `newNote`, 100 a batch, each batch waited until synced: the time of the first and the last
//                tenth, and the web process's memory after writing against a fresh launch on the same notes;
//   the peer     at BENCH_PEER_NOTES (default 1,000; 0 for none) notes, Chromium in app mode (--app) on the
//                built UI from a loopback HTTP server whose start page first loads a stand-in of the shell's
//                bridge (lib/bridge-standin.ts): the sign-in and the sync account are the shell's own, so
//                Chromium opens the same workspace. One untimed launch fills its profile from the sync server,
//                then the same launches as the shell, taking turns with it.
// Targets: ready at 10,000 notes <= 1.2x ready at 1,000, at 1,000 <= 1.2x at 10; tree memory at 10,000 <= 1.2x
// at 1,000; ready at 1,000 <= 2.5x the floor's launch to first script; the page's own memory at 1,000 <= 200 MiB;
// the search answering on 10,000 notes <= 3 s on a first launch and <= 0.5 s on a later one, with no main-thread
// block over 50 ms; after writing, the web process <= 1.5x fresh, the last tenth written no slower than the
// first. The Chromium figures are printed for comparison.
// Looking into a launch: BENCH_TRACE=1 prints, for each stretch between two phases from the probe's start
// on, how long the page's main thread was busy and the IndexedDB requests it made (with the median wait for
// an answer); BENCH_SHELL_ENV holds shell lines run before each start of the shell (for JavaScriptCore's
// JSC_* switches); BENCH_SHELL_COMPARE names a second shell binary (another build, with its own web UI)
// that takes its turn beside the shell in every round (before it in every second round), with the same
// figures and its ratios; BENCH_SHELL_SHUTDOWN=1 ends each timed launch with "Shutdown", so that the engine
// writes what it writes at its end (JSC_samplingProfilerPath's profile).
// BENCH_SMAPS=1 prints, beside each memory figure, every process's largest mappings by PSS (MiB).
// Needs a display (scripts/with-display.sh), the built shell, the floor (BENCH_FLOOR) and Chromium. The local
// services are started on their fixed ports (waiting while another run holds them) unless
// SUNDEW_BENCH_SERVICES=external says they already run. Run: scripts/with-display.sh npx tsx bench/workspace.ts
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { WebDriver } from "selenium-webdriver";
import { serveWithBridge } from "./lib/bridge-standin.ts";
import { chromiumAppArgs, connectPageOn } from "./lib/cdp.ts";
import { processTree, pssByMapping, treeMemory, type TreeMemory } from "./lib/proc.ts";
import { floorDrivenLaunch } from "./lib/driven.ts";
import { fillWorkspace, pageSyncAccount } from "./lib/fill-workspace.ts";
import { NOTE_EDITOR, PHASES, cardShown, createNotes, forgetKeptSearch, indexAnswers, noteTitle, recordStored, workspaceReady, type IndexAnswer, type PageTrace, type WorkspaceReady } from "./lib/workspace-probes.ts";
import { KEPT_SEARCHERS_DATABASE } from "../apps/frontend-native-2/src/components/open-note/kept-searchers.ts";
import { listPageSize } from "../apps/frontend-native-2/src/components/notes/use-paged-list.ts";
import type { RunningApp as RunningAppType } from "../e2e/src/app.ts";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const shellBinary = process.env.SUNDEW_BENCH_SHELL ?? path.join(repo, "build/shell/sundew-notes");
const compareBinary = process.env.BENCH_SHELL_COMPARE;
const chromiumBinary = process.env.BENCH_CHROMIUM ?? "chromium";
const webDist = process.env.BENCH_WEB_DIST ?? path.join(repo, "apps/frontend-native-2/dist");
const floorBinary = process.env.BENCH_FLOOR ?? path.join(repo, "build/bench/floor");
const runs = Number(process.env.BENCH_RUNS ?? 3);
const sizes = (process.env.BENCH_SIZES ?? "10,1000,10000").split(",").map(Number).filter((n) => n > 0);
const peerNotes = Number(process.env.BENCH_PEER_NOTES ?? 1000);
const writeCount = Number(process.env.BENCH_WRITE_NOTES ?? 2000);
const settleMs = Number(process.env.BENCH_SETTLE_MS ?? 5000);
const tracing = !!process.env.BENCH_TRACE;
/** The height of the page in the shell's first window and in Chromium's (both 800 by 600). */
const WINDOW_HEIGHT = 600;
/**
 * Cards of a drawn notes list: the generated notes and the introduction note the new workspace began
 * with, as far as the list's first page in that window goes.
 */
const listedNotes = (noteCount: number) => Math.min(noteCount + 1, listPageSize(WINDOW_HEIGHT));
const READY_LIMIT_MS = 120_000;
/** The first launch reads the whole workspace from the sync server. */
const WARM_LIMIT_MS = 1_800_000;
const INDEX_LIMIT_MS = Number(process.env.BENCH_INDEX_LIMIT_MS ?? 300_000);
const KEPT_LIMIT_MS = 60_000;
const APP_IDENTIFIER = "app.sundew.notes";
const PUBLISHABLE_KEY = `pk_test_${Buffer.from("127.0.0.1:4201$").toString("base64")}`;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-bench-workspace-"));

interface Launch {
  readyMs: number | null;
  /** The way there, ms after launch: "first script 900, probe 1200, app 2100, ...". */
  phases?: string;
  focused?: boolean;
  focusedLater?: boolean;
  cards?: number;
  memory?: TreeMemory;
  index?: IndexAnswer;
  /** After the search answered: how long until its searcher was kept for the next launch (null: not within the limit). */
  keptAfterMs?: number | null;
}

/** What one launch measures besides its ready time. */
interface LaunchWork {
  memory: boolean;
  /**
   * The open-note search: on a first launch (its kept index thrown away first), a later one, or the launch that
   * first reads the workspace from the sync server (which loads every note into the local store).
   */
  index?: "first" | "later" | "warm";
  /** The first launch after the notes were written elsewhere: ready once the list shows the newest note. */
  warm?: boolean;
  limitMs?: number;
}

/** The prepared profile: where the newest note is and what a second client needs to open it. */
interface Profile {
  noteCount: number;
  workspaceId: string;
  newestId: string;
  /** The oldest generated note, when known: the search looks for it. */
  oldestId?: string;
  newestTitle: string;
  localStorage: Record<string, string>;
  authorization: string | null;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value: number | null | undefined) => (value == null ? "n/a" : `${value.toFixed(0)} ms`);
const chromiumFailed = (error: unknown) =>
  `the UI in Chromium failed: ${error instanceof Error ? error.message : String(error)}`;
const sleep = (delay: number) => new Promise((resolve) => setTimeout(resolve, delay));

function memoryLine(memory: TreeMemory): string {
  const parts = memory.byProcess.filter((p) => p.mib >= 1).map((p) => `${p.name} ${p.mib.toFixed(0)}`);
  return `${memory.totalMiB.toFixed(1)} MiB (${parts.join(", ")})`;
}

/** Starts the local services as the end-to-end suites do, unless they run already; resolves to their stop. */
async function localServices(): Promise<() => Promise<void>> {
  if (process.env.SUNDEW_BENCH_SERVICES === "external") {
    const { loadDevSecrets, trustDevCa } = await import("../services/src/secrets.ts");
    trustDevCa(loadDevSecrets());
    return async () => undefined;
  }
  const { startLocalServicesWithSync } = await import("../e2e/src/local-services.ts");
  const dataDir = fs.mkdtempSync(path.join(work, "services-"));
  console.log("Starting the local services (waiting while another run holds their ports)...");
  // The sync server keeps its store on disk, as a development run does, in a process of its own: with
  // 10,000 notes its heap and its work would otherwise weigh on this process's timing of the page.
  const services = await startLocalServicesWithSync(dataDir, path.join(dataDir, "sync", "sync.sqlite"), { ownProcess: true });
  return services.stop;
}

/**
 * Signs a new account up in the shell; `fill` makes its notes (in the page or from a second session of its sync
 * account). The program ends, its folders stay.
 */
async function prepareProfile(app: RunningAppType, noteCount: number, fill: "page" | "second session"): Promise<Profile> {
  const { signUpWithPersonalWorkspace, visible } = await import("../e2e/src/ui.ts");
  const { chooseEndingItem } = await import("../e2e/src/signin-program.ts");
  const { waitFor } = await import("../e2e/src/wait.ts");
  const driver = app.driver;
  await driver.manage().setTimeouts({ script: 900_000 });
  const workspaceId = await signUpWithPersonalWorkspace(driver, `bench.${noteCount}.${Date.now()}@example.com`);
  await visible(driver, NOTE_EDITOR, undefined, 60_000);
  const localStorage = await driver.executeScript<Record<string, string>>("return Object.fromEntries(Object.entries(localStorage));");
  const clerkStore = path.join(app.run.folders.dataHome, APP_IDENTIFIER, "clerk-store");
  const authorization = (JSON.parse(fs.readFileSync(clerkStore, "utf8")) as { authorization?: string }).authorization ?? null;
  let newestId = "";
  let oldestId: string | undefined;
  if (fill === "page") {
    newestId = await writeInPage(app, workspaceId, noteCount);
    await chooseEndingItem(driver, "Shutdown");
    await waitFor("the prepared program to end", () => !app.running, { timeoutMs: 30_000 });
  } else {
    await chooseEndingItem(driver, "Shutdown");
    await waitFor("the prepared program to end", () => !app.running, { timeoutMs: 30_000 });
    const started = Date.now();
    ({ newestId, oldestId } = await fillWorkspace(pageSyncAccount(localStorage), workspaceId, noteCount, (line) => console.log(line)));
    console.log(`Prepared ${noteCount} notes in ${((Date.now() - started) / 1000).toFixed(1)} s (written by sessions in child processes and synced).`);
  }
  return { noteCount, workspaceId, newestId, oldestId, newestTitle: noteTitle(noteCount), localStorage, authorization };
}

/** Per step of the notes written (a tenth of them, at least 100): seconds taken and the web process's PSS (MiB) after it. */
interface WriteStep {
  notes: number;
  seconds: number;
  webMiB: number;
}
let writeSteps: WriteStep[] = [];

/** The web process of the program's tree, in MiB (PSS). */
function webProcessMiB(pid: number): number {
  return treeMemory(pid).byProcess.filter((p) => p.name.startsWith("WebKitWebProces")).reduce((sum, p) => sum + p.mib, 0);
}

/** Writes `count` notes through the page's `newNote`, 100 a batch, each batch waited until synced. */
async function writeInPage(app: RunningAppType, workspaceId: string, count: number): Promise<string> {
  const batch = 100;
  let newestId = "";
  writeSteps = [];
  const step = Math.max(batch, Math.ceil(count / 10 / batch) * batch);
  let stepStart = Date.now();
  const started = stepStart;
  for (let from = 1; from <= count; from += batch) {
    const to = Math.min(count, from + batch - 1);
    newestId = await app.inPage<string>(createNotes(workspaceId, from, to, 300_000));
    if (to % step === 0 || to === count) {
      writeSteps.push({ notes: to, seconds: (Date.now() - stepStart) / 1000, webMiB: webProcessMiB(app.pid) });
      console.log(`  ${to} of ${count} notes written in the page and synced (${((Date.now() - started) / 1000).toFixed(1)} s; web process ${writeSteps.at(-1)!.webMiB.toFixed(0)} MiB)`);
      stepStart = Date.now();
    }
  }
  return newestId;
}

/** One launch of the shell on the prepared folders, driven by a new WebKitWebDriver of the same run. */
async function shellLaunch(app: RunningAppType, profile: Profile, launchFile: string, wrapper: string, measure: LaunchWork): Promise<Launch> {
  const { startDriverServer, openSession } = await import("../e2e/src/webdriver.ts");
  const { childOf, isRunning } = await import("../e2e/src/processes.ts");
  const { waitFor, within } = await import("../e2e/src/wait.ts");
  const { browserName } = await import("../e2e/src/config.ts");
  fs.rmSync(launchFile, { force: true });
  const server = await startDriverServer(app.run);
  let driver: WebDriver | undefined;
  let pid: number | undefined;
  try {
    driver = await openSession(server, { binary: wrapper, browserName, args: ["--automation"] });
    pid = childOf(server.process.pid);
    if (pid === undefined) throw new Error("the program is not running");
    const limitMs = measure.limitMs ?? READY_LIMIT_MS;
    await driver.manage().setTimeouts({ script: Math.max(limitMs, INDEX_LIMIT_MS) + 10_000 });
    const launched = Number(fs.readFileSync(launchFile, "utf8"));
    const openedBy = async (end: number) => {
      let ready: WorkspaceReady | null = null;
      while (!ready && Date.now() < end) {
        if (measure.warm) {
          const shown = await inDriver<number | null>(driver!, cardShown(profile.newestId, end - Date.now())).catch(() => null);
          ready = shown === null ? null : { at: shown, focused: false, focusedLater: false, cards: 0, phases: { firstScript: launched, probe: launched } };
        } else {
          ready = await inDriver<WorkspaceReady | null>(driver!, workspaceReady(profile.workspaceId, profile.newestId, profile.newestTitle, listedNotes(profile.noteCount), end - Date.now(), tracing)).catch(() => null);
        }
        if (!ready) await sleep(50);
      }
      return ready;
    };
    const ready = await openedBy(launched + limitMs);
    const launch: Launch = ready
      ? { readyMs: ready.at - launched, phases: phaseLine(ready, launched), focused: ready.focused, focusedLater: ready.focusedLater, cards: ready.cards }
      : { readyMs: null };
    if (measure.memory && ready) {
      await sleep(settleMs);
      launch.memory = treeMemory(pid);
      printMappings("shell", launch.memory);
    }
    if (measure.index && ready && profile.oldestId) {
      if (measure.index === "first") {
        // What was kept is thrown away and the page starts again without it: a page started with it has read
        // some of it already (the titles for the first answers).
        await inDriver(driver, forgetKeptSearch());
        await driver.navigate().refresh();
        if (!(await openedBy(Date.now() + limitMs))) throw new Error("the workspace did not open again after its kept search was thrown away");
      }
      // The oldest generated note: found only once the whole workspace is indexed.
      launch.index = await inDriver<IndexAnswer>(driver, indexAnswers(noteTitle(1), profile.oldestId, INDEX_LIMIT_MS));
      // The search worker keeps its searcher for the next launch once it has built it; a launch ended before
      // that would leave the next one to build it again.
      if (measure.index !== "later") launch.keptAfterMs = await inDriver<number | null>(driver, recordStored(KEPT_SEARCHERS_DATABASE, KEPT_LIMIT_MS));
    }
    if (process.env.BENCH_SHELL_SHUTDOWN) {
      // The engine writes what it writes at its end (its profile) before the harness stops what is left.
      await shutDown(driver, pid);
    }
    return launch;
  } finally {
    if (driver) await within("the session to end", driver.quit(), 15_000).catch(() => undefined);
    const ended = pid;
    if (ended !== undefined) await waitFor("the program to end", () => !isRunning(ended), { timeoutMs: 30_000 }).catch(() => undefined);
    await server.process.stop();
  }
}

/**
 * Ends the program as a person would, with "Shutdown" (the open-note dialog closed first, since the settings
 * menu is not reachable behind it), and waits until its web processes have ended too.
 */
async function shutDown(driver: WebDriver, pid: number): Promise<void> {
  const { chooseEndingItem } = await import("../e2e/src/signin-program.ts");
  const { isRunning } = await import("../e2e/src/processes.ts");
  const { waitFor } = await import("../e2e/src/wait.ts");
  const { Key } = await import("selenium-webdriver");
  const tree = processTree(pid);
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor("the open-note dialog to close", async () => (await driver.executeScript<number>('return document.querySelectorAll("[role=dialog]").length;')) === 0);
  await chooseEndingItem(driver, "Shutdown");
  await waitFor("the program and its web processes to end", () => !tree.some(isRunning), { timeoutMs: 30_000 });
}

/** With BENCH_SMAPS=1, where each process's memory lies: its largest mappings by PSS. */
function printMappings(label: string, memory: TreeMemory): void {
  if (!process.env.BENCH_SMAPS) return;
  for (const { pid, name, mib } of memory.byProcess) {
    const largest = pssByMapping(pid).filter((m) => m.kib >= 2048).slice(0, 10);
    const parts = largest.map((m) => `${path.basename(m.mapping)} ${(m.kib / 1024).toFixed(0)}`);
    console.log(`  ${label} ${name} (${pid}) ${mib.toFixed(0)} MiB: ${parts.join(", ")}`);
  }
}

/** How long the page's main thread was busy between two moments: the parts of its blocks that fall between them. */
function busyBetween(blocks: PageTrace["blocks"], start: number, end: number): number {
  return blocks.reduce((sum, [at, length]) => sum + Math.max(0, Math.min(end, at + length) - Math.max(start, at)), 0);
}

function phaseLine(ready: WorkspaceReady, launched: number): string {
  const { phases } = ready;
  const steps: [string, number | undefined][] = [["first script", phases.firstScript], ["probe", phases.probe], ...PHASES.map((name): [string, number | undefined] => [name, phases[name]]), ["ready", ready.at]];
  const line = steps.map(([name, at]) => `${name} ${at === undefined ? "-" : (at - launched).toFixed(0)}`).join(", ") +
    (ready.openedFirst != null ? `; opened "${ready.openedFirst}" first, the newest note the page knew from its last session` : "");
  if (!ready.trace) return line;
  const { blocks } = ready.trace;
  const marks = (ready.trace.marks ?? [])
    .map(([name, at], i, all) => `${name} ${(at - launched).toFixed(0)}${i > 0 ? ` (busy ${busyBetween(blocks, all[i - 1][1], at).toFixed(0)})` : ""}`)
    .join(", ");
  return `${line}${traceLines(ready.trace, steps)}${marks ? `\n      marks, ms after launch: ${marks}` : ""}`;
}

/**
 * For each stretch between two phases the probe saw (from the address under /app/ on): the IndexedDB
 * requests asked in it, the transactions they came in, the median wait for an answer, and how long
 * the main thread was busy (stretches of 8 ms or more without a timer).
 */
function traceLines(trace: PageTrace, steps: [string, number | undefined][]): string {
  const seen = steps.slice(1).filter((step): step is [string, number] => step[1] !== undefined);
  const lines: string[] = [];
  for (let i = 1; i < seen.length; i++) {
    const [from, start] = seen[i - 1];
    const [to, end] = seen[i];
    if (end <= start) continue;
    const asked = trace.requests.filter(([at]) => at >= start && at < end);
    const waits = asked.filter(([, answered]) => answered > 0).map(([at, answered]) => answered - at).sort((a, b) => a - b);
    const transactions = trace.transactions.filter((at) => at >= start && at < end).length;
    const busy = busyBetween(trace.blocks, start, end);
    const wait = waits.length ? `, answered in ${median(waits).toFixed(1)} ms (median)` : "";
    lines.push(
      `\n      ${from} -> ${to} (${(end - start).toFixed(0)} ms): main thread busy ${busy.toFixed(0)} ms; ` +
        `IndexedDB ${asked.length} requests in ${transactions} transactions${wait}`,
    );
  }
  return lines.join("");
}

/** A script in the page through WebDriver (awaited); rejects with the page's error. */
async function inDriver<T>(driver: WebDriver, body: string): Promise<T> {
  const outcome = await driver.executeAsyncScript<{ value?: T; error?: string }>(
    `const done = arguments[arguments.length - 1];
     Promise.resolve().then(async () => { ${body} }).then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`,
  );
  if (outcome.error !== undefined) throw new Error(`script in the page failed: ${outcome.error}`);
  return outcome.value as T;
}

async function stopChild(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGTERM");
  await Promise.race([exited, sleep(10_000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
  await exited;
}

/** One launch of Chromium in app mode on the stand-in's origin with a kept profile. */
async function chromiumLaunch(index: number, origin: string, profileDir: string, profile: Profile, withMemory: boolean): Promise<Launch> {
  const port = 9400 + index;
  const launched = Date.now();
  const child = spawn(
    chromiumBinary,
    [...chromiumAppArgs(origin, profileDir, port), ...(process.env.BENCH_CHROMIUM_ARGS?.split(" ").filter(Boolean) ?? [])],
    { stdio: "ignore" },
  );
  try {
    const page = await connectPageOn(port, origin);
    // The page may replace its document on the way (which ends an evaluation): evaluate again until the
    // limit; the moment comes from the page's clock either way.
    let ready: WorkspaceReady | null = null;
    for (const end = launched + READY_LIMIT_MS; !ready && Date.now() < end; ) {
      ready = await page
        .evaluate<WorkspaceReady | null>(`(async () => { ${workspaceReady(profile.workspaceId, profile.newestId, profile.newestTitle, listedNotes(profile.noteCount), end - Date.now(), tracing)} })()`)
        .catch(() => null);
      if (!ready) await sleep(50);
    }
    if (!ready) {
      const shown = await page.evaluate<string>("location.href + ' shows: ' + document.body.innerText.slice(0, 200)").catch(() => "");
      console.log(`Chromium launch ${index}: the newest note did not open; ${shown}`);
    }
    const launch: Launch = ready
      ? { readyMs: ready.at - launched, phases: phaseLine(ready, launched), focused: ready.focused, focusedLater: ready.focusedLater, cards: ready.cards }
      : { readyMs: null };
    if (withMemory && ready) {
      await sleep(settleMs);
      launch.memory = treeMemory(child.pid!);
      printMappings("chromium", launch.memory);
    }
    page.close();
    return launch;
  } finally {
    await stopChild(child);
  }
}

function readyLine(label: string, launches: Launch[]): { value: number | null; text: string } {
  const values = launches.map((l) => l.readyMs).filter((v): v is number => v !== null);
  const value = values.length ? median(values) : null;
  const focus = launches.map((l) => (l.readyMs === null ? "-" : `${l.focused ? "focused" : "not focused"}${l.focusedLater && !l.focused ? " (focused soon after)" : ""}`));
  const cards = launches.at(-1)?.cards;
  const phases = launches.map((l, i) => (l.phases ? `\n    run ${i + 1}, ms after launch: ${l.phases}` : "")).join("");
  return {
    value,
    text:
      `  ${label.padEnd(9)} ${ms(value)} (${values.length} of ${launches.length} reached; runs ${launches.map((l) => ms(l.readyMs)).join(", ")}; ` +
      `editor ${focus.join(", ")}${cards === undefined ? "" : `; the last launch drew ${cards} note cards`})${phases}`,
  };
}

/** A wrapper that notes the launch and starts `binary`, for WebKitWebDriver to start as the program. */
function shellWrapper(name: string, binary: string, launchFile: string): string {
  const wrapper = path.join(work, name);
  // As in desktop.ts: the wrapper restores the shell's own compositing choice (off).
  // BENCH_SHELL_ENV adds shell lines before the start (e.g. `export JSC_useSamplingProfiler=1`).
  fs.writeFileSync(wrapper, `#!/bin/sh\ndate +%s%3N > '${launchFile}'\nexport WEBKIT_DISABLE_COMPOSITING_MODE=1\n${process.env.BENCH_SHELL_ENV ?? ""}\nexec '${binary}' "$@"\n`, { mode: 0o755 });
  return wrapper;
}

/** A figure against its target: "value (target <= limit: met)" or "... missed by N %". */
function against(value: number | null, limit: number, unit: string, digits = 2): string {
  if (value === null) return `n/a (target <= ${limit.toFixed(digits)}${unit})`;
  const met = value <= limit;
  const by = met ? "" : ` by ${(((value - limit) / limit) * 100).toFixed(0)} %`;
  return `${value.toFixed(digits)}${unit} (target <= ${limit.toFixed(digits)}${unit}: ${met ? "met" : `missed${by}`})`;
}

const ratio = (a: number | null | undefined, b: number | null | undefined) => (a != null && b != null && b > 0 ? a / b : null);

function chromiumInstalled(): boolean {
  return spawnSync("sh", ["-c", 'command -v "$0"', chromiumBinary]).status === 0;
}

/** One workspace size: its profile, the shell's launches and, at the peer's size, Chromium's. */
interface SizeRun {
  noteCount: number;
  shell: Launch[];
  compared: Launch[];
  chromium: Launch[];
  peerNote: string;
  bridgeNote: string;
}

async function runSize(noteCount: number, wrapper: string, compareWrapper: string | null, launchFile: string): Promise<SizeRun> {
  const { RunningApp } = await import("../e2e/src/app.ts");
  const result: SizeRun = { noteCount, shell: [], compared: [], chromium: [], peerNote: "", bridgeNote: "" };
  console.log(`\n--- a workspace of ${noteCount} notes ---`);
  const app = await RunningApp.launch(`bench-workspace-${noteCount}`);
  try {
    const profile = await prepareProfile(app, noteCount, "second session");
    const warmStart = Date.now();
    const warm = await shellLaunch(app, profile, launchFile, wrapper, { memory: false, index: "warm", warm: true, limitMs: WARM_LIMIT_MS });
    console.log(
      `The shell's first launch (reads the workspace from the sync server, then searches it once): the newest note listed ${ms(warm.readyMs)}, ` +
        `search answered ${warm.index?.answered ? ms(warm.index.answered - warm.index.opened) : "n/a"} after it opened (${((Date.now() - warmStart) / 1000).toFixed(0)} s in all)`,
    );
    const withPeer = noteCount === peerNotes && chromiumInstalled();
    if (noteCount === peerNotes && !withPeer) result.peerNote = `${chromiumBinary} is not installed (scripts/bench.sh installs it)`;
    const bridge = withPeer
      ? await serveWithBridge(webDist, {
          publishableKey: PUBLISHABLE_KEY,
          authorization: profile.authorization,
          localStorage: profile.localStorage,
          appVersion: "0.4.78",
          appName: "sundew-notes",
          identifier: APP_IDENTIFIER,
        })
      : null;
    try {
      const profileDir = fs.mkdtempSync(path.join(work, "chromium-"));
      if (bridge) {
        // The first launch fills Chromium's own store from the sync server; it is not timed.
        const warmPeer = await chromiumLaunch(0, bridge.origin, profileDir, profile, false).catch((error: unknown) => {
          result.peerNote = chromiumFailed(error);
          return null;
        });
        if (warmPeer?.readyMs === null) result.peerNote = "the UI in Chromium did not open the newest note within the limit";
        else if (warmPeer) console.log(`Chromium's first launch (fills its store from the sync server): ${ms(warmPeer.readyMs)}`);
      }
      // The programs take turns, so that a change of the machine's load weighs on each alike.
      for (let i = 0; i < runs; i++) {
        const last = i === runs - 1;
        // Every launch but the one measured idle for memory searches (the first two always).
        const measure: LaunchWork = { memory: last, index: i === 0 ? "first" : i === 1 || !last ? "later" : undefined };
        // The two shells swap places every round: a launch may be slower right after another shell's.
        const shells: [Launch[], string][] = [[result.shell, wrapper]];
        if (compareWrapper) shells.splice(i % 2, 0, [result.compared, compareWrapper]);
        for (const [launches, binary] of shells) launches.push(await shellLaunch(app, profile, launchFile, binary, measure));
        if (!bridge || result.peerNote) continue;
        try {
          result.chromium.push(await chromiumLaunch(i + 1, bridge.origin, profileDir, profile, last));
        } catch (error) {
          result.peerNote = chromiumFailed(error);
        }
      }
    } finally {
      if (bridge) {
        result.bridgeNote = `stand-in bridge commands: ${[...bridge.calls].map(([cmd, n]) => `${cmd.replace(/^plugin:/, "")} ${n}`).join(", ")}`;
        if (bridge.unknown.size) result.bridgeNote += `; answered null: ${[...bridge.unknown].join(", ")}`;
        await bridge.close();
      }
    }
  } finally {
    await app.stop();
  }
  return result;
}

/** The floor started as the shell is: launch to first script (median of `runs`) and its idle tree on the last. */
async function floorRuns(): Promise<{ firstScriptMs: number[]; memory?: TreeMemory }> {
  const firstScriptMs: number[] = [];
  let memory: TreeMemory | undefined;
  for (let i = 0; i < runs; i++) {
    const last = i === runs - 1;
    const launch = await floorDrivenLaunch(work, `bench-workspace-floor-${i}`, floorBinary, last ? settleMs : null);
    firstScriptMs.push(launch.phases.firstScript - launch.launched);
    memory = launch.memory ?? memory;
  }
  return { firstScriptMs, memory };
}

/**
 * Writing many notes in one session: a workspace of its own gets `writeCount` notes through the page's
 * `newNote`; then a fresh launch opens the same notes. Resolves to the steps and the fresh web process.
 */
async function writeRun(wrapper: string, launchFile: string): Promise<{ steps: WriteStep[]; fresh: Launch | null }> {
  const { RunningApp } = await import("../e2e/src/app.ts");
  console.log(`\n--- writing ${writeCount} notes in one session ---`);
  const app = await RunningApp.launch("bench-workspace-writing");
  try {
    const profile = await prepareProfile(app, writeCount, "page");
    const steps = writeSteps;
    const fresh = await shellLaunch(app, profile, launchFile, wrapper, { memory: true });
    return { steps, fresh };
  } finally {
    await app.stop();
  }
}

function printSize(run: SizeRun, summary: string[]): void {
  const { noteCount, shell, compared, chromium, peerNote, bridgeNote } = run;
  console.log(`\nWorkspace ready (newest of ${noteCount} notes open in an editable editor), median of ${runs} launches:`);
  const s = readyLine("shell", shell);
  console.log(s.text);
  if (compared.length) console.log(readyLine("compared", compared).text);
  if (noteCount === peerNotes) {
    const c = readyLine("chromium", chromium);
    console.log(chromium.length ? c.text : `  chromium  n/a (${peerNote})`);
    console.log(`  ${bridgeNote}`);
    const readyRatio = ratio(s.value, c.value);
    console.log(`  shell / chromium = ${readyRatio === null ? "n/a" : `${readyRatio.toFixed(2)}x`} (for comparison)`);
    const sm = shell.at(-1)?.memory;
    const cm = chromium.at(-1)?.memory;
    console.log(`  memory: chromium ${cm ? memoryLine(cm) : `n/a${peerNote ? ` (${peerNote})` : ""}`}; shell / chromium = ${ratio(sm?.totalMiB, cm?.totalMiB)?.toFixed(2) ?? "n/a"}x`);
    summary.push(`chromium (${noteCount} notes, for comparison): ready ${ms(c.value)}, memory ${cm ? `${cm.totalMiB.toFixed(1)} MiB` : "n/a"}`);
  }
  const sm = shell.at(-1)?.memory;
  console.log(`  memory, PSS of the process tree open and idle: ${sm ? memoryLine(sm) : "n/a"}`);
  printSearches("", shell);
  if (compared.length) printSearches("the compared shell's ", compared);
}

/** Each launch's search: the first launch's, then every later one's. */
function printSearches(whose: string, launches: Launch[]): void {
  for (const [i, launch] of launches.entries()) {
    const index = launch.index;
    if (!index) continue;
    const kind = i === 0 ? "first launch" : `later launch (run ${i + 1})`;
    console.log(
      `  ${whose}search on a ${kind}: answered ${index.answered === null ? "n/a" : ms(index.answered - index.opened)} after the dialog opened at ready; ` +
        `longest main-thread block ${ms(index.longestBlockMs)}, ${index.blocksOver50} over 50 ms` +
        (launch.keptAfterMs === undefined ? "" : `; its searcher kept for the next launch ${ms(launch.keptAfterMs)} after it answered`),
    );
    if (index.stages.length) console.log(`    its steps, ms after the dialog opened: ${index.stages.map(([name, at]) => `${name} ${at}`).join(", ")}`);
    if (index.blocks.length) console.log(`    its blocks of 30 ms or more, ms after the dialog opened (length): ${index.blocks.map(([at, length]) => `${at} (${length})`).join(", ")}`);
  }
}

async function main() {
  const launchFile = path.join(work, "shell-launch");
  const wrapper = shellWrapper("shell-wrapper.sh", shellBinary, launchFile);
  const compareWrapper = compareBinary ? shellWrapper("compare-wrapper.sh", compareBinary, launchFile) : null;
  process.env.SUNDEW_E2E_SHELL = wrapper;
  const stopServices = await localServices();
  const bySize = new Map<number, SizeRun>();
  const summary: string[] = [];
  let floor: Awaited<ReturnType<typeof floorRuns>> | null = null;
  let writing: Awaited<ReturnType<typeof writeRun>> | null = null;
  try {
    floor = await floorRuns().catch((error: unknown) => {
      console.log(`the floor failed: ${error instanceof Error ? error.message : String(error)}`);
      return null;
    });
    // Each size's figures are printed as soon as it is done: a run of the largest takes long.
    for (const size of sizes) {
      const run = await runSize(size, wrapper, compareWrapper, launchFile);
      bySize.set(size, run);
      printSize(run, summary);
    }
    if (writeCount > 0) writing = await writeRun(wrapper, launchFile);
  } finally {
    await stopServices();
  }

  const readyOf = (n: number) => {
    const values = (bySize.get(n)?.shell ?? []).map((l) => l.readyMs).filter((v): v is number => v !== null);
    return values.length ? median(values) : null;
  };
  const treeOf = (n: number) => bySize.get(n)?.shell.at(-1)?.memory?.totalMiB ?? null;
  const floorFirst = floor?.firstScriptMs.length ? median(floor.firstScriptMs) : null;
  const floorTree = floor?.memory?.totalMiB ?? null;
  console.log(`\nThe floor started as the shell is: first script ${ms(floorFirst)} (runs ${(floor?.firstScriptMs ?? []).map((v) => ms(v)).join(", ")}); idle tree ${floor?.memory ? memoryLine(floor.memory) : "n/a"}`);

  summary.push(`ready (median, ms): ${sizes.map((n) => `${n} notes ${ms(readyOf(n))}`).join(", ")}; floor's first script ${ms(floorFirst)}`);
  summary.push(`tree memory (MiB): ${sizes.map((n) => `${n} notes ${treeOf(n)?.toFixed(1) ?? "n/a"}`).join(", ")}; floor ${floorTree?.toFixed(1) ?? "n/a"}`);
  summary.push(`ready 10,000 / 1,000 notes: ${against(ratio(readyOf(10000), readyOf(1000)), 1.2, "x")}`);
  summary.push(`ready 1,000 / 10 notes: ${against(ratio(readyOf(1000), readyOf(10)), 1.2, "x")}`);
  summary.push(`tree memory 10,000 / 1,000 notes: ${against(ratio(treeOf(10000), treeOf(1000)), 1.2, "x")}`);
  summary.push(`ready 1,000 notes / the floor's first script: ${against(ratio(readyOf(1000), floorFirst), 2.5, "x")}`);
  const pageOwn = treeOf(1000) !== null && floorTree !== null ? treeOf(1000)! - floorTree : null;
  summary.push(`the page's own memory, 1,000 notes (shell tree - floor tree): ${against(pageOwn, 200, " MiB", 1)}`);
  const search = bySize.get(10000) ?? [...bySize.values()].at(-1);
  if (search) {
    for (const [kind, launch, limit] of [["first", search.shell[0], 3], ["later", search.shell[1], 0.5]] as const) {
      const index = launch?.index;
      const seconds = index?.answered ? (index.answered - index.opened) / 1000 : null;
      summary.push(`search on ${search.noteCount} notes, ${kind} launch, answered after: ${against(seconds, limit, " s")}`);
      if (index) summary.push(`  longest main-thread block meanwhile: ${against(index.longestBlockMs, 50, " ms", 0)}`);
    }
  }
  if (writing) {
    const { steps, fresh } = writing;
    const firstStep = steps[0];
    const lastStep = steps.at(-1);
    const freshWeb = fresh?.memory ? fresh.memory.byProcess.filter((p) => p.name.startsWith("WebKitWebProces")).reduce((sum, p) => sum + p.mib, 0) : null;
    console.log(`\nWriting ${writeCount} notes in the page (per step: notes so far, seconds, web process MiB after): ${steps.map((st) => `${st.notes}: ${st.seconds.toFixed(1)} s, ${st.webMiB.toFixed(0)} MiB`).join("; ")}`);
    console.log(`  a fresh launch on the same notes: ready ${ms(fresh?.readyMs)}, web process ${freshWeb?.toFixed(0) ?? "n/a"} MiB`);
    summary.push(`writing ${writeCount} notes, last / first tenth's time: ${against(ratio(lastStep?.seconds, firstStep?.seconds), 1.0, "x")} (${firstStep?.seconds.toFixed(1) ?? "n/a"} s and ${lastStep?.seconds.toFixed(1) ?? "n/a"} s)`);
    summary.push(`web process after writing ${writeCount} notes / fresh on them: ${against(ratio(lastStep?.webMiB, freshWeb), 1.5, "x")} (${lastStep?.webMiB.toFixed(0) ?? "n/a"} / ${freshWeb?.toFixed(0) ?? "n/a"} MiB)`);
  }
  console.log("\nSummary:");
  for (const line of summary) console.log(`  ${line}`);
  fs.rmSync(work, { recursive: true, force: true });
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);

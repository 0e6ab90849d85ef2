// Start-up to a ready workspace and memory with a workspace of 1,000 notes, the shell against the same
// UI in Chromium's app mode (the peer), each measured in the same run:
//   preparation  a new account signs up in the shell (local services, temporary data folders) and gets a
//                personal workspace of BENCH_NOTES (default 1,000) notes of about 1 KB of varied text each,
//                created through the workspace's own operations in the page, waited until the sync server
//                holds them all; the shell then ends with "Shutdown", keeping its data folders;
//   start-up     BENCH_RUNS (default 3) launches of the shell on that profile, each timed from launch (a
//                wrapper notes the moment WebKitWebDriver starts the program) to "workspace ready": the
//                address names the newest note, the note panel's editor (ProseMirror) is contenteditable
//                and its first block holds that note's title. Whether the editor also holds the keyboard
//                focus is printed beside it. The page is polled every 5 ms from the first moment the
//                harness can run a script in it;
//   memory       PSS of the whole process tree (/proc/<pid>/smaps_rollup of the program and every process
//                below it) on the last launch, once the notes list has drawn its cards and the page has been
//                left idle for BENCH_SETTLE_MS (default 5,000);
//   the peer     Chromium in app mode (--app) on the built UI from a loopback HTTP server whose start page
//                first loads a stand-in of the shell's bridge (lib/bridge-standin.ts): the sign-in and the
//                sync account are the shell's own (its stored authorization value and the page's local
//                storage), so Chromium opens the same workspace. One untimed launch fills its profile from
//                the sync server, then the same launches and figures as the shell. The programs take turns,
//                one launch each a round, so that a change of the machine's load weighs on each alike.
// Targets: workspace ready faster than the peer; memory at most 0.7x the peer.
// Looking into a launch: BENCH_TRACE=1 prints, for each stretch between two phases from the probe's start
// on, how long the page's main thread was busy and the IndexedDB requests it made (with the median wait for
// an answer); BENCH_SHELL_ENV holds shell lines run before each start of the shell (for JavaScriptCore's
// JSC_* switches); BENCH_SHELL_COMPARE names a second shell binary (another build, with its own web UI)
// that takes its turn beside the shell in every round (before it in every second round), with the same
// figures and its ratios; BENCH_SHELL_SHUTDOWN=1 ends each timed launch with "Shutdown", so that the engine
// writes what it writes at its end (JSC_samplingProfilerPath's profile).
// BENCH_SMAPS=1 prints, beside each memory figure, every process's largest mappings by PSS (MiB).
// Needs a display (scripts/with-display.sh), the built shell and Chromium. The local services are started
// on their fixed ports (waiting while another run holds them) unless SUNDEW_BENCH_SERVICES=external says
// they already run. Run: scripts/with-display.sh npx tsx bench/workspace.ts
import { spawn, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { WebDriver } from "selenium-webdriver";
import { serveWithBridge } from "./lib/bridge-standin.ts";
import { chromiumAppArgs, connectPageOn } from "./lib/cdp.ts";
import { processTree, pssByMapping, treeMemory, type TreeMemory } from "./lib/proc.ts";
import { NOTE_EDITOR, PHASES, createNotes, noteTitle, workspaceReady, type PageTrace, type WorkspaceReady } from "./lib/workspace-probes.ts";
import { LIST_PAGE_SIZE } from "../apps/frontend-native-2/src/components/notes/use-paged-list.ts";
import type { RunningApp as RunningAppType } from "../e2e/src/app.ts";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const shellBinary = process.env.SUNDEW_BENCH_SHELL ?? path.join(repo, "build/shell/sundew-notes");
const compareBinary = process.env.BENCH_SHELL_COMPARE;
const chromiumBinary = process.env.BENCH_CHROMIUM ?? "chromium";
const webDist = process.env.BENCH_WEB_DIST ?? path.join(repo, "apps/frontend-native-2/dist");
const runs = Number(process.env.BENCH_RUNS ?? 3);
const noteCount = Number(process.env.BENCH_NOTES ?? 1000);
const settleMs = Number(process.env.BENCH_SETTLE_MS ?? 5000);
const tracing = !!process.env.BENCH_TRACE;
/**
 * Cards of a drawn notes list: the generated notes and the introduction note the new workspace began
 * with, as far as the list's first page goes.
 */
const listedNotes = Math.min(noteCount + 1, LIST_PAGE_SIZE);
const READY_LIMIT_MS = 120_000;
const MEMORY_TARGET = 0.7;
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
}

/** The prepared profile: where the newest note is and what a second client needs to open it. */
interface Profile {
  workspaceId: string;
  newestId: string;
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
  const { startLocalServices } = await import("../e2e/src/local-services.ts");
  const dataDir = fs.mkdtempSync(path.join(work, "services-"));
  console.log("Starting the local services (waiting while another run holds their ports)...");
  return startLocalServices(dataDir);
}

/** Signs a new account up in the shell and fills its personal workspace; the program ends, its folders stay. */
async function prepareProfile(app: RunningAppType): Promise<Profile> {
  const { signUpWithPersonalWorkspace, visible } = await import("../e2e/src/ui.ts");
  const { chooseEndingItem } = await import("../e2e/src/signin-program.ts");
  const { waitFor } = await import("../e2e/src/wait.ts");
  const driver = app.driver;
  await driver.manage().setTimeouts({ script: 900_000 });
  const workspaceId = await signUpWithPersonalWorkspace(driver, `bench.${Date.now()}@example.com`);
  await visible(driver, NOTE_EDITOR, undefined, 60_000);
  const started = Date.now();
  // Created in batches, each waited until synced, so that one script never runs for too long.
  let newestId = "";
  const batch = 100;
  for (let from = 1; from <= noteCount; from += batch) {
    newestId = await app.inPage<string>(createNotes(workspaceId, from, Math.min(noteCount, from + batch - 1), 300_000));
  }
  console.log(`Prepared ${noteCount} notes in ${((Date.now() - started) / 1000).toFixed(1)} s (created and synced).`);
  const localStorage = await driver.executeScript<Record<string, string>>("return Object.fromEntries(Object.entries(localStorage));");
  const clerkStore = path.join(app.run.folders.dataHome, APP_IDENTIFIER, "clerk-store");
  const authorization = (JSON.parse(fs.readFileSync(clerkStore, "utf8")) as { authorization?: string }).authorization ?? null;
  await chooseEndingItem(driver, "Shutdown");
  await waitFor("the prepared program to end", () => !app.running, { timeoutMs: 30_000 });
  return { workspaceId, newestId, newestTitle: noteTitle(noteCount), localStorage, authorization };
}

/** One launch of the shell on the prepared folders, driven by a new WebKitWebDriver of the same run. */
async function shellLaunch(app: RunningAppType, profile: Profile, launchFile: string, wrapper: string, withMemory: boolean): Promise<Launch> {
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
    await driver.manage().setTimeouts({ script: READY_LIMIT_MS + 10_000 });
    const launched = Number(fs.readFileSync(launchFile, "utf8"));
    let ready: WorkspaceReady | null = null;
    for (const end = launched + READY_LIMIT_MS; !ready && Date.now() < end; ) {
      ready = await inDriver<WorkspaceReady | null>(driver, workspaceReady(profile.workspaceId, profile.newestId, profile.newestTitle, listedNotes, end - Date.now(), tracing)).catch(() => null);
      if (!ready) await sleep(50);
    }
    const launch: Launch = ready
      ? { readyMs: ready.at - launched, phases: phaseLine(ready, launched), focused: ready.focused, focusedLater: ready.focusedLater, cards: ready.cards }
      : { readyMs: null };
    if (withMemory && ready) {
      await sleep(settleMs);
      launch.memory = treeMemory(pid);
      printMappings("shell", launch.memory);
    }
    if (process.env.BENCH_SHELL_SHUTDOWN) {
      // Ends the program itself (as a person would) and waits for its web processes too, so that the
      // engine writes what it writes at its end before the harness stops what is left.
      const { chooseEndingItem } = await import("../e2e/src/signin-program.ts");
      const tree = processTree(pid);
      await chooseEndingItem(driver, "Shutdown");
      await waitFor("the program and its web processes to end", () => !tree.some(isRunning), { timeoutMs: 30_000 });
    }
    return launch;
  } finally {
    if (driver) await within("the session to end", driver.quit(), 15_000).catch(() => undefined);
    const ended = pid;
    if (ended !== undefined) await waitFor("the program to end", () => !isRunning(ended), { timeoutMs: 30_000 }).catch(() => undefined);
    await server.process.stop();
  }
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

function phaseLine(ready: WorkspaceReady, launched: number): string {
  const { phases } = ready;
  const steps: [string, number | undefined][] = [["first script", phases.firstScript], ["probe", phases.probe], ...PHASES.map((name): [string, number | undefined] => [name, phases[name]]), ["ready", ready.at]];
  const line = steps.map(([name, at]) => `${name} ${at === undefined ? "-" : (at - launched).toFixed(0)}`).join(", ");
  return ready.trace ? `${line}${traceLines(ready.trace, steps)}` : line;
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
    const busy = trace.blocks.reduce((sum, [at, length]) => sum + Math.max(0, Math.min(end, at + length) - Math.max(start, at)), 0);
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
    chromiumAppArgs(origin, profileDir, port),
    { stdio: "ignore" },
  );
  try {
    const page = await connectPageOn(port, origin);
    // The page may replace its document on the way (which ends an evaluation): evaluate again until the
    // limit; the moment comes from the page's clock either way.
    let ready: WorkspaceReady | null = null;
    for (const end = launched + READY_LIMIT_MS; !ready && Date.now() < end; ) {
      ready = await page
        .evaluate<WorkspaceReady | null>(`(async () => { ${workspaceReady(profile.workspaceId, profile.newestId, profile.newestTitle, listedNotes, end - Date.now(), tracing)} })()`)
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

async function main() {
  const launchFile = path.join(work, "shell-launch");
  const wrapper = shellWrapper("shell-wrapper.sh", shellBinary, launchFile);
  const compareWrapper = compareBinary ? shellWrapper("compare-wrapper.sh", compareBinary, launchFile) : null;
  process.env.SUNDEW_E2E_SHELL = wrapper;
  const stopServices = await localServices();
  const { RunningApp } = await import("../e2e/src/app.ts");
  const shell: Launch[] = [];
  const compared: Launch[] = [];
  const chromium: Launch[] = [];
  let peerNote = "";
  let bridgeNote = "";
  const app = await RunningApp.launch("bench-workspace");
  try {
    const profile = await prepareProfile(app);
    const bridge = await serveWithBridge(webDist, {
      publishableKey: PUBLISHABLE_KEY,
      authorization: profile.authorization,
      localStorage: profile.localStorage,
      appVersion: "0.4.78",
      appName: "sundew-notes",
      identifier: APP_IDENTIFIER,
    });
    try {
      const profileDir = fs.mkdtempSync(path.join(work, "chromium-"));
      // The first launch fills Chromium's own store from the sync server; it is not timed.
      const warm = await chromiumLaunch(0, bridge.origin, profileDir, profile, false).catch((error: unknown) => {
        peerNote = chromiumFailed(error);
        return null;
      });
      if (warm?.readyMs === null) peerNote = "the UI in Chromium did not open the newest note within the limit";
      else if (warm) console.log(`Chromium's first launch (fills its store from the sync server): ${ms(warm.readyMs)}`);
      // The programs take turns, so that a change of the machine's load weighs on each alike.
      for (let i = 0; i < runs; i++) {
        const last = i === runs - 1;
        // The two shells swap places every round: a launch may be slower right after another shell's.
        const shells: [Launch[], string][] = [[shell, wrapper]];
        if (compareWrapper) shells.splice(i % 2, 0, [compared, compareWrapper]);
        for (const [launches, binary] of shells) launches.push(await shellLaunch(app, profile, launchFile, binary, last));
        if (peerNote) continue;
        try {
          chromium.push(await chromiumLaunch(i + 1, bridge.origin, profileDir, profile, last));
        } catch (error) {
          peerNote = chromiumFailed(error);
        }
      }
    } finally {
      bridgeNote = `stand-in bridge commands: ${[...bridge.calls].map(([cmd, n]) => `${cmd.replace(/^plugin:/, "")} ${n}`).join(", ")}`;
      if (bridge.unknown.size) bridgeNote += `; answered null: ${[...bridge.unknown].join(", ")}`;
      await bridge.close();
    }
  } finally {
    await app.stop();
    await stopServices();
  }

  const summary: string[] = [];
  console.log(`\nWorkspace ready (newest of ${noteCount} notes open in an editable editor), median of ${runs} launches:`);
  const s = readyLine("shell", shell);
  const c = readyLine("chromium", chromium);
  console.log(s.text);
  const other = compareWrapper ? readyLine("compared", compared) : null;
  if (other) console.log(other.text);
  console.log(chromium.length ? c.text : `  chromium  n/a (${peerNote})`);
  if (chromium.length && c.value === null) console.log(`  (${peerNote || "no launch reached the workspace"})`);
  console.log(`  ${bridgeNote}`);
  const readyRatio = s.value !== null && c.value !== null ? s.value / c.value : null;
  console.log(`  shell / chromium = ${readyRatio === null ? "n/a" : `${readyRatio.toFixed(2)}x`} (target < 1.00x)`);
  if (other) {
    const ratio = (a: number | null, b: number | null) => (a !== null && b !== null ? `${(a / b).toFixed(2)}x` : "n/a");
    console.log(`  compared (${compareBinary}) / shell = ${ratio(other.value, s.value)}, / chromium = ${ratio(other.value, c.value)}`);
  }
  summary.push(`workspace ready (${noteCount} notes): shell ${ms(s.value)}, chromium ${ms(c.value)}${readyRatio === null ? "" : ` (${readyRatio.toFixed(2)}x, target < 1.00x)`}`);

  const sm = shell.at(-1)?.memory;
  const cm = chromium.at(-1)?.memory;
  console.log(`\nMemory, PSS of the process tree with the workspace of ${noteCount} notes open and idle:`);
  console.log(`  shell    ${sm ? memoryLine(sm) : "n/a"}`);
  const om = compared.at(-1)?.memory;
  if (compareWrapper) console.log(`  compared ${om ? memoryLine(om) : "n/a"}`);
  console.log(`  chromium ${cm ? memoryLine(cm) : `n/a${peerNote ? ` (${peerNote})` : ""}`}`);
  const memoryRatio = sm && cm ? sm.totalMiB / cm.totalMiB : null;
  console.log(`  shell / chromium = ${memoryRatio === null ? "n/a" : `${memoryRatio.toFixed(2)}x`} (target <= ${MEMORY_TARGET.toFixed(2)}x)`);
  summary.push(
    `memory (${noteCount} notes): shell ${sm ? `${sm.totalMiB.toFixed(1)} MiB` : "n/a"}, chromium ${cm ? `${cm.totalMiB.toFixed(1)} MiB` : "n/a"}` +
      `${memoryRatio === null ? "" : ` (${memoryRatio.toFixed(2)}x, target <= ${MEMORY_TARGET.toFixed(2)}x)`}`,
  );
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

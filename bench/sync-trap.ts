// How often the sync engine breaks while a large workspace loads from the page's local store, and where.
//   profile   made once and kept in TRAP_PROFILE (default: a folder under the system's temporary folder named
//             by the note count): a new account signs up in the shell on the local services (the sync server
//             on an on-disk store), a second session of its sync account writes TRAP_NOTES (default 1,000)
//             generated notes (lib/fill-workspace.ts), and one launch reads them all from the sync server
//             into the page's local store (the newest note listed, then the open-note search finds the oldest,
//             which loads every note's text). The program's folders and the services' data are kept;
//   launches  TRAP_LAUNCHES (default 50) launches of the shell, each on fresh copies of the kept folders and
//             services' data, so every launch loads the same workspace from the same local store: until the
//             newest note is ready to type, then (unless TRAP_SEARCH=0) the open-note search over every note
//             (what its last launch kept thrown away first, so that it reads every note's text),
//             then TRAP_SETTLE_MS (default 3,000) idle. TRAP_SYNC=off leaves the sync server stopped during
//             the launches (the page loads from its store alone). TRAP_LOAD=N runs N busy loops beside each
//             launch (the machine's load changes the engine's timing).
//   verdict   a launch broke when the page reloaded itself after a fault of the sync engine (its reload
//             mark in the session storage, a navigation of type "reload"; the fault it kept there, with the
//             stack of the call, is printed first) or its log names one: a trap
//             (WebAssembly RuntimeError), a panic inside the engine ("Wasm panic:"), the call on an object a
//             broken call left borrowed ("recursive use of an object..."), a stack exhausted inside it.
//             Each launch's log is kept in the profile's logs/ folder, and the engine's messages are printed
//             with the launch. TRAP_SELF_CHECK=1 raises a trap in each launch's page once it is ready, to show
//             that the verdict sees one. TRAP_PROBE=1 wraps every call into the engine (its WebAssembly
//             session maps and crypto) once the newest note is ready, and prints how many calls the search
//             made, the deepest script stack one was made from (kept in logs/) against the plain frames the
//             page's stack holds, and the first error one threw.
// The services start on their fixed ports, on fresh copies of the kept data, for each TRAP_BATCH (default 10)
// launches and stop after them, so other runs that need the ports get their turn between batches (the pages'
// own writes of one launch stay in the sync server's store for the next of its batch; the page's store is
// fresh for every launch). SUNDEW_E2E_SHELL runs another build of the shell. Run: npx tsx bench/sync-trap.ts
import { spawn, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Key } from "selenium-webdriver";
import { fillWorkspace, pageSyncAccount } from "./lib/fill-workspace.ts";
import { NOTE_EDITOR, cardShown, forgetKeptSearch, indexAnswers, noteTitle, workspaceReady } from "./lib/workspace-probes.ts";
import type { RunningApp as RunningAppType } from "../e2e/src/app.ts";
import type { LocalServices } from "../e2e/src/local-services.ts";

const launches = Number(process.env.TRAP_LAUNCHES ?? 50);
const noteCount = Number(process.env.TRAP_NOTES ?? 1000);
const profileDir = process.env.TRAP_PROFILE ?? path.join(os.tmpdir(), `sundew-trap-profile-${noteCount}`);
const searchEach = process.env.TRAP_SEARCH !== "0";
const settleMs = Number(process.env.TRAP_SETTLE_MS ?? 3000);
const syncDuringLaunches = process.env.TRAP_SYNC !== "off";
const busyLoops = Number(process.env.TRAP_LOAD ?? 0);
const selfCheck = process.env.TRAP_SELF_CHECK === "1";
const probeCalls = process.env.TRAP_PROBE === "1";
const batch = Math.max(1, Number(process.env.TRAP_BATCH ?? 10));
const READY_LIMIT_MS = 180_000;
const SEARCH_LIMIT_MS = 300_000;
const WARM_LIMIT_MS = 1_800_000;
/** Where the page keeps the mark of its last automatic reload, and the fault it was for (state/sync-engine-fault.ts). */
const RELOAD_MARK = "sundew:sync-engine-reload";
const FAULT_KEPT = "sundew:sync-engine-fault";
/**
 * Wraps every method of the engine's session maps and of its crypto provider (found through the sync
 * context that the page's React tree holds) to count the calls, keep the deepest script stack one was
 * made from, and the first error one threw.
 */
const ENGINE_PROBE = `
  const container = document.getElementById("root");
  const key = container && Object.keys(container).find((k) => k.startsWith("__reactContainer$"));
  const fibers = key ? [container[key]] : [];
  let node = null;
  while (fibers.length && !node) {
    const fiber = fibers.pop();
    if (!fiber) continue;
    const value = fiber.memoizedProps?.value;
    if (value && typeof value.getCurrentValue === "function") {
      try { node = value.getCurrentValue()?.node ?? null; } catch {}
    }
    if (fiber.sibling) fibers.push(fiber.sibling);
    if (fiber.child) fibers.push(fiber.child);
  }
  if (!node) throw new Error("no sync node in the page");
  const core = [...node.coValues.values()].find((c) => c.verified?.impl);
  if (!core) throw new Error("no session map in memory");
  Error.stackTraceLimit = Infinity;
  // How many plain frames the page's stack holds, against which the deepest call is measured.
  let frames = 0;
  const deeper = () => { frames += 1; deeper(); };
  try { deeper(); } catch {}
  const probe = (globalThis.__engineProbe = { calls: 0, maxDepth: 0, deepest: "", thrown: null, frames });
  for (const proto of [Object.getPrototypeOf(core.verified.impl), Object.getPrototypeOf(node.crypto)]) {
    for (const name of Object.getOwnPropertyNames(proto)) {
      const original = proto[name];
      if (name === "constructor" || typeof original !== "function") continue;
      proto[name] = function (...args) {
        probe.calls += 1;
        const stack = new Error().stack;
        const depth = stack.split("\\n").length;
        if (depth > probe.maxDepth) { probe.maxDepth = depth; probe.deepest = name + "\\n" + stack; }
        try {
          return original.apply(this, args);
        } catch (error) {
          if (!probe.thrown) probe.thrown = name + ": " + String(error) + "\\n" + (error?.stack ?? "");
          throw error;
        }
      };
    }
  }
  return true;`;

/** Page log lines that tell of the sync engine breaking. */
const FAULT_PATTERNS = [
  /RuntimeError/,
  /Wasm panic/,
  /recursive use of an object/,
  /unreachable/i,
  /Out of bounds/i,
  /Maximum call stack size exceeded/,
  /sync engine broke/,
];

interface ProfileMeta {
  workspaceId: string;
  newestId: string;
  oldestId: string;
}

const homeCopy = path.join(profileDir, "home");
const servicesCopy = path.join(profileDir, "services");
const metaFile = path.join(profileDir, "profile.json");
const logsDir = path.join(profileDir, "logs");
const syncStore = (servicesDir: string) => path.join(servicesDir, "sync", "sync.sqlite");

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const seconds = (ms: number | null | undefined) => (ms == null ? "n/a" : `${(ms / 1000).toFixed(1)} s`);

async function e2e() {
  const [{ RunningApp }, { startLocalServicesWithSync }, ui, signin, wait, frame] = await Promise.all([
    import("../e2e/src/app.ts"),
    import("../e2e/src/local-services.ts"),
    import("../e2e/src/ui.ts"),
    import("../e2e/src/signin-program.ts"),
    import("../e2e/src/wait.ts"),
    import("../e2e/src/frame-chat.ts"),
  ]);
  return { RunningApp, startLocalServicesWithSync, ...ui, ...signin, ...wait, ...frame };
}
type E2e = Awaited<ReturnType<typeof e2e>>;

/** Starts the local services on the data in `dir` (the sync server's store inside it). */
async function servicesOn(h: E2e, dir: string): Promise<LocalServices> {
  fs.mkdirSync(path.dirname(syncStore(dir)), { recursive: true });
  return h.startLocalServicesWithSync(dir, syncStore(dir));
}

/** Launches the program with the kept folders copied into its run's home. */
function launchOnProfile(h: E2e, label: string): Promise<RunningAppType> {
  return h.RunningApp.launch(label, {
    prepare: (run) => {
      if (fs.existsSync(homeCopy)) fs.cpSync(homeCopy, run.folders.home, { recursive: true });
    },
  });
}

/** Ends the program as a person would (so the page's store is written out), then its run. */
async function shutDown(h: E2e, app: RunningAppType): Promise<void> {
  await h.chooseEndingItem(app.driver, "Shutdown");
  await h.waitFor("the program to end", () => !app.running, { timeoutMs: 60_000 });
}

/** Keeps the program's home (data and settings folders) in the profile. */
function keepHome(app: RunningAppType): void {
  fs.rmSync(homeCopy, { recursive: true, force: true });
  for (const sub of [".local/share", ".config"]) {
    const from = path.join(app.run.folders.home, sub);
    if (fs.existsSync(from)) fs.cpSync(from, path.join(homeCopy, sub), { recursive: true });
  }
}

/** Runs a script in the page, again after a reload of the page cut it off, until it answers or time runs out. */
async function throughReloads<T>(app: RunningAppType, script: (remainingMs: number) => string, limitMs: number): Promise<T | null> {
  const end = Date.now() + limitMs;
  while (Date.now() < end) {
    const value = await app.inPage<T | null>(script(end - Date.now())).catch(() => null);
    if (value !== null && value !== undefined) return value;
    await sleep(200);
  }
  return null;
}

/** The stages of the profile, each kept as it is done, so an interrupted preparation goes on where it stopped. */
const signedUpFile = path.join(profileDir, "signed-up.json");
const filledFile = path.join(profileDir, "filled.json");
const readJson = <T,>(file: string): T | null => (fs.existsSync(file) ? (JSON.parse(fs.readFileSync(file, "utf8")) as T) : null);
const writeJson = (file: string, value: unknown) => fs.writeFileSync(file, JSON.stringify(value, null, 2));

async function prepareProfile(h: E2e): Promise<ProfileMeta> {
  const done = readJson<ProfileMeta>(metaFile);
  if (done) return done;
  fs.mkdirSync(servicesCopy, { recursive: true });
  console.log(`Preparing a workspace of ${noteCount} notes in ${profileDir} ...`);
  const services = await servicesOn(h, servicesCopy);
  try {
    let signedUp = readJson<{ workspaceId: string; localStorage: Record<string, string> }>(signedUpFile);
    if (!signedUp) {
      const app = await launchOnProfile(h, "trap-prepare");
      try {
        const workspaceId = await h.signUpWithPersonalWorkspace(app.driver, `trap.${noteCount}.${Date.now()}@example.com`);
        await h.visible(app.driver, NOTE_EDITOR, undefined, 60_000);
        const localStorage = await app.driver.executeScript<Record<string, string>>("return Object.fromEntries(Object.entries(localStorage));");
        await shutDown(h, app);
        keepHome(app);
        signedUp = { workspaceId, localStorage };
        writeJson(signedUpFile, signedUp);
      } finally {
        await app.stop();
      }
    }
    const { workspaceId } = signedUp;
    let filled = readJson<{ oldestId: string; newestId: string }>(filledFile);
    if (!filled) {
      const started = Date.now();
      filled = await fillWorkspace(pageSyncAccount(signedUp.localStorage), workspaceId, noteCount, (line) => console.log(line));
      console.log(`  written from a second session in ${seconds(Date.now() - started)}`);
      writeJson(filledFile, filled);
    }
    const { oldestId, newestId } = filled;
    // One launch reads every note from the sync server into the page's store.
    const warm = await launchOnProfile(h, "trap-warm");
    try {
      const started = Date.now();
      await warm.driver.manage().setTimeouts({ script: WARM_LIMIT_MS + 60_000 });
      const listed = await throughReloads<number>(warm, (left) => cardShown(newestId, left), WARM_LIMIT_MS);
      if (listed === null) throw new Error("the first launch did not list the newest note");
      const found = await throughReloads<{ answered: number | null }>(warm, (left) => indexAnswers(noteTitle(1), oldestId, left), WARM_LIMIT_MS);
      if (!found?.answered) throw new Error("the first launch's search did not find the oldest note");
      console.log(`  the first launch read the workspace from the sync server and searched it in ${seconds(Date.now() - started)}`);
      // The search's dialog covers the menu that ends the program.
      await warm.driver.actions({ async: true }).sendKeys(Key.ESCAPE).perform();
      await sleep(1000);
      await shutDown(h, warm);
      keepHome(warm);
    } finally {
      await warm.stop();
    }
    const meta: ProfileMeta = { workspaceId, newestId, oldestId };
    writeJson(metaFile, meta);
    return meta;
  } finally {
    await services.stop();
  }
}

interface LaunchOutcome {
  readyMs: number | null;
  searchMs: number | null;
  reloaded: boolean;
  /** The page log's lines that tell of the engine breaking, first seen first. */
  faults: string[];
  load: number;
}

/** Busy loops beside a launch, each in its own process; resolves to their stop. */
function startLoad(count: number): () => void {
  const children: ChildProcess[] = [];
  for (let i = 0; i < count; i++) children.push(spawn(process.execPath, ["-e", "for(;;){}"], { stdio: "ignore" }));
  return () => {
    for (const child of children) child.kill("SIGKILL");
  };
}

async function oneLaunch(h: E2e, meta: ProfileMeta, n: number): Promise<LaunchOutcome> {
  const stopLoad = startLoad(busyLoops);
  let app: RunningAppType | undefined;
  try {
    app = await launchOnProfile(h, `trap-${n}`);
    await app.driver.manage().setTimeouts({ script: SEARCH_LIMIT_MS + 60_000 });
    const launched = Date.now();
    const ready = await throughReloads<{ at: number }>(
      app,
      (left) => workspaceReady(meta.workspaceId, meta.newestId, noteTitle(noteCount), 1, left),
      READY_LIMIT_MS,
    );
    if (ready && selfCheck) {
      // A trap as the engine raises it, left unhandled: the verdict must see the page's reload.
      await app.inPage(`setTimeout(() => Promise.reject(new WebAssembly.RuntimeError("Unreachable code should not be executed")));`);
      await sleep(5000);
    }
    if (ready && probeCalls) await app.inPage(ENGINE_PROBE);
    let searchMs: number | null = null;
    if (ready && searchEach) {
      // What the last launch's search kept would answer at once; without it the search reads every note.
      await app.inPage(forgetKeptSearch());
      const found = await throughReloads<{ opened: number; answered: number | null }>(
        app,
        (left) => indexAnswers(noteTitle(1), meta.oldestId, left),
        SEARCH_LIMIT_MS,
      );
      searchMs = found?.answered ? found.answered - found.opened : null;
    }
    await sleep(settleMs);
    const page = await app
      .inPage<{ mark: string | null; fault: string | null; navigation: string }>(
        `return { mark: sessionStorage.getItem(${JSON.stringify(RELOAD_MARK)}), fault: sessionStorage.getItem(${JSON.stringify(FAULT_KEPT)}), ` +
          `navigation: performance.getEntriesByType("navigation")[0]?.type ?? "" };`,
      )
      .catch(() => ({ mark: null, fault: null, navigation: "" }));
    if (probeCalls) {
      const probe = await app
        .inPage<{ calls: number; maxDepth: number; deepest: string; thrown: string | null; frames: number } | null>("return globalThis.__engineProbe ?? null;")
        .catch(() => null);
      if (probe) {
        fs.mkdirSync(logsDir, { recursive: true });
        fs.writeFileSync(path.join(logsDir, `launch-${n}-deepest.txt`), `${probe.deepest}\n\nfirst error:\n${probe.thrown ?? "none"}\n`);
        const frames = probe.deepest.split("\n");
        console.log(`    engine calls ${probe.calls}; the deepest from ${probe.maxDepth} frames of the ${probe.frames} the page's stack holds: ${frames.slice(0, 8).join(" < ")}`);
        if (probe.thrown) console.log(`    first error from an engine call: ${probe.thrown.split("\n").slice(0, 6).join(" < ")}`);
      } else console.log("    the engine probe was gone (the page reloaded)");
    }
    const faults = [...new Set(h.consoleMessages(app).filter((line) => FAULT_PATTERNS.some((pattern) => pattern.test(line))))];
    const reloaded = page.mark !== null || page.navigation === "reload";
    fs.mkdirSync(logsDir, { recursive: true });
    fs.copyFileSync(app.logFile, path.join(logsDir, `launch-${n}.log`));
    // The fault the reload was for, with the stack of the call it came from: first.
    if (page.fault) faults.unshift(`the fault the page reloaded for: ${page.fault}`);
    return { readyMs: ready ? ready.at - launched : null, searchMs, reloaded, faults, load: os.loadavg()[0] };
  } finally {
    stopLoad();
    await app?.stop();
  }
}

/** The services on a fresh copy of the kept data, for one batch of launches. */
async function batchServices(h: E2e): Promise<{ stop(): Promise<void> }> {
  const servicesDir = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-trap-services-"));
  fs.cpSync(servicesCopy, servicesDir, { recursive: true });
  const services = await servicesOn(h, servicesDir);
  if (!syncDuringLaunches) await services.stopSync();
  return {
    stop: async () => {
      await services.stop();
      fs.rmSync(servicesDir, { recursive: true, force: true });
    },
  };
}

async function main(): Promise<void> {
  const h = await e2e();
  const meta = await prepareProfile(h);
  console.log(
    `${launches} launches on ${noteCount} notes (search ${searchEach ? "on" : "off"}, sync server ${syncDuringLaunches ? "on" : "off"}, ` +
      `${busyLoops} busy loops beside; load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores)`,
  );
  let broke = 0;
  let unready = 0;
  let services: { stop(): Promise<void> } | undefined;
  for (let n = 1; n <= launches; n++) {
    if ((n - 1) % batch === 0) {
      await services?.stop();
      services = await batchServices(h);
    }
    const outcome = await oneLaunch(h, meta, n).catch((error: unknown) => {
      console.log(`launch ${n}: failed to run: ${error instanceof Error ? error.message : String(error)}`);
      return null;
    });
    if (!outcome) continue;
    const faulted = outcome.reloaded || outcome.faults.length > 0;
    if (faulted) broke += 1;
    if (outcome.readyMs === null) unready += 1;
    console.log(
      `launch ${n}: ready ${seconds(outcome.readyMs)}, search ${seconds(outcome.searchMs)}, load ${outcome.load.toFixed(1)}: ` +
        (faulted ? `the sync engine broke${outcome.reloaded ? " (the page reloaded itself)" : ""}` : "no fault"),
    );
    for (const line of outcome.faults.slice(0, 6)) console.log(`    ${line.split("\n").slice(0, 16).join("\n      ")}`);
  }
  await services?.stop();
  console.log(`The sync engine broke in ${broke} of ${launches} launches; ${unready} never had the newest note ready within ${seconds(READY_LIMIT_MS)}.`);
}

await main();

// Start-up, memory and embedded-file serving of the shell, each against its reference in the same run:
//   start-up   launch to first script and launch to the sign-in screen ready; references: the floor
//              (bench/floor/floor.c, a minimal WebKitGTK program loading a trivial page from a custom
//              scheme) and the same UI in Chromium's app mode from a loopback HTTP server; the floor
//              also started by WebKitWebDriver as the shell is (the harness's share), and the phases
//              before the first script of each; each round starts with another program, and each
//              launch waits for the last one's processes to end (BENCH_GAP_MS more, default 1,000);
//   memory     PSS of the whole process tree with the UI open, shell against Chromium;
//   files      every file the start page loads, fetched in the page from app://localhost, against the
//              same files from a loopback HTTP server in the same web view, and in Chromium; the same
//              rounds in the floor, from its own scheme and from the same server; then single files
//              of a few sizes, one at a time, in the shell and the floor.
// Needs a display (scripts/bench.sh provides one), the built shell, the floor program (BENCH_FLOOR) and
// Chromium. Run: scripts/bench.sh, or npx tsx bench/desktop.ts [startup|memory|files]...
import { spawn, spawnSync, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromiumAppArgs, connectPageOn } from "./lib/cdp.ts";
import { floorDrivenLaunch, launchDriven as launchDrivenIn } from "./lib/driven.ts";
import { LOADED_PATHS, STARTUP_PHASES, fileServing, fileSweep, signInReady, type FileServing, type StartupPhases, type SweepRow } from "./lib/page-probes.ts";
import { processTree, processesGone, treeMemory, type TreeMemory } from "./lib/proc.ts";
import { serveFolder } from "./lib/static-server.ts";
import type { RunningApp as RunningAppType } from "../e2e/src/app.ts";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const shellBinary = process.env.SUNDEW_BENCH_SHELL ?? path.join(repo, "build/shell/sundew-notes");
const floorBinary = process.env.BENCH_FLOOR ?? path.join(repo, "build/bench/floor");
const chromiumBinary = process.env.BENCH_CHROMIUM ?? "chromium";
const webDist = process.env.BENCH_WEB_DIST ?? path.join(repo, "apps/frontend-native-2/dist");
const runs = Number(process.env.BENCH_RUNS ?? 3);
/** Pause after each launch's processes have all ended, before the next launch. */
const gapMs = Number(process.env.BENCH_GAP_MS ?? 1000);
/** Measured rounds of the file-serving figure per origin. */
const FILE_ROUNDS = Number(process.env.BENCH_FILE_ROUNDS ?? 15);
/** Rounds per origin and fetches per round of each single file. */
const SWEEP_ROUNDS = Number(process.env.BENCH_SWEEP_ROUNDS ?? 7);
const SWEEP_REPEATS = Number(process.env.BENCH_SWEEP_REPEATS ?? 10);
/** Extra arguments of the floor's file-serving run (its scheme's set-up, see floor/floor.c). */
/** Fetch with the page's own global fetch (its wrappers included) instead of the browser's. */
const PAGE_FETCH = process.env.BENCH_PAGE_FETCH === "1";
const floorFileArgs = (process.env.BENCH_FLOOR_FILE_ARGS ?? "").split(/\s+/).filter(Boolean);
const wanted = new Set(process.argv.slice(2).length ? process.argv.slice(2) : ["startup", "memory", "files"]);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-bench-"));

interface Sample {
  firstScriptMs: number;
  /** Epoch ms of the launch and of the phases up to the first script (not told by the plain floor). */
  launched?: number;
  phases?: StartupPhases;
  /** The files the start page loaded (recorded by Chromium, which times every resource). */
  paths?: string[];
  signInMs: number | null;
  memory?: TreeMemory;
  files?: FileServing;
  /** Single files one at a time, or the error that stopped it. */
  sweep?: SweepRow[] | string;
}

/** What the file figures fetch: the start page's files, and the single files of the sweep. */
interface FileWork {
  origin: string;
  paths: string[];
  sweep: string[];
}

/** The page script of the file figures: every file at once, then the single files. */
function fileScript(job: FileWork): string {
  return `
  const files = await (async () => { ${fileServing(job.paths, job.origin, FILE_ROUNDS, PAGE_FETCH)} })();
  const sweep = await (async () => { ${fileSweep(job.sweep, job.origin, SWEEP_ROUNDS, SWEEP_REPEATS, PAGE_FETCH)} })();
  return { files, sweep };`;
}

/** Files of the served folder near a few sizes, from about a kilobyte to the largest, smallest first. */
function sweepPaths(root: string): string[] {
  const files: { path: string; size: number }[] = [];
  const walk = (dir: string) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (!entry.name.endsWith(".map") && entry.name !== "index.html") files.push({ path: "/" + path.relative(root, full), size: fs.statSync(full).size });
    }
  };
  walk(root);
  if (!files.length) return [];
  const largest = files.reduce((a, b) => (b.size > a.size ? b : a));
  const chosen = [1, 8, 64, 256, 1024].map((kib) =>
    files.reduce((a, b) => (Math.abs(Math.log(b.size / (kib * 1024))) < Math.abs(Math.log(a.size / (kib * 1024))) ? b : a)),
  );
  return [...new Set([...chosen, largest])].sort((a, b) => a.size - b.size).map((f) => f.path);
}

/** Least-squares line through the points (x, y). */
function lineFit(x: number[], y: number[]): { intercept: number; slope: number } {
  const n = x.length;
  const mx = x.reduce((a, b) => a + b, 0) / n;
  const my = y.reduce((a, b) => a + b, 0) / n;
  const sxx = x.reduce((a, v) => a + (v - mx) ** 2, 0);
  const slope = sxx === 0 ? 0 : x.reduce((a, v, i) => a + (v - mx) * (y[i] - my), 0) / sxx;
  return { intercept: my - slope * mx, slope };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value: number | null | undefined) => (value == null ? "n/a" : `${value.toFixed(0)} ms`);

function lines(child: ChildProcess, pattern: RegExp, timeoutMs: number): Promise<RegExpExecArray> {
  return new Promise((resolve, reject) => {
    let buffer = "";
    const timer = setTimeout(() => reject(new Error(`no ${pattern} within ${timeoutMs} ms`)), timeoutMs);
    child.stdout!.on("data", (chunk) => {
      buffer += String(chunk);
      const match = pattern.exec(buffer);
      if (match) {
        clearTimeout(timer);
        resolve(match);
      }
    });
    child.once("exit", (code) => reject(new Error(`exited with ${code} before ${pattern}`)));
  });
}

/** The floor serving the folder from its own scheme, with the same page script as the shell. */
async function floorFiles(job: FileWork): Promise<{ files: FileServing; sweep: SweepRow[] | string }> {
  const script = path.join(work, "floor-files.js");
  fs.writeFileSync(script, fileScript(job));
  const child = spawn(floorBinary, ["--files", webDist, "--script", script, ...floorFileArgs], { stdio: ["ignore", "pipe", "inherit"] });
  const match = await lines(child, /^files (.*)$/m, 300_000);
  await new Promise((resolve) => child.once("exit", resolve));
  return JSON.parse(match[1]);
}

const launchDriven = (label: string, command: string, args: string[] = []) => launchDrivenIn(work, label, command, args);

/**
 * The same, with the floor started by WebKitWebDriver through the end-to-end harness and the page
 * script run by the driver, as in the shell's runs (compositing off, as the shell chooses). The floor
 * reports the shell's automation name, which the harness asks for.
 */
async function floorFilesDriven(job: FileWork): Promise<{ files: FileServing; sweep: SweepRow[] | string }> {
  const { app } = await launchDriven("bench-floor-files", floorBinary, ["--files", webDist, "--name", "sundew-notes", ...floorFileArgs]);
  try {
    await app.driver.manage().setTimeouts({ script: 300_000 });
    await app.inPage(`if (document.readyState !== "complete") await new Promise((resolve) => addEventListener("load", resolve, { once: true }));`);
    return await app.inPage<{ files: FileServing; sweep: SweepRow[] | string }>(fileScript(job));
  } finally {
    await app.stop();
  }
}

async function floorRun(): Promise<Sample> {
  const launched = Date.now();
  const child = spawn(floorBinary, [], { stdio: ["ignore", "pipe", "inherit"] });
  const match = await lines(child, /first-script (\d+(?:\.\d+)?)/, 60_000);
  const tree = processTree(child.pid!);
  await new Promise((resolve) => child.once("exit", resolve));
  await settle(tree);
  return { firstScriptMs: Number(match[1]) - launched, signInMs: null };
}

/**
 * Waits until every process of a finished launch has ended and the files it wrote are on disk, then a
 * little longer: a launch that starts while the last one's processes still exit or its writes go out
 * shares the machine with them.
 */
async function settle(tree: number[]): Promise<void> {
  const left = await processesGone(tree);
  if (left.length) console.warn(`  (processes ${left.join(", ")} of the last launch still run)`);
  spawnSync("sync");
  await new Promise((resolve) => setTimeout(resolve, gapMs));
}

async function stopAndSettle(app: RunningAppType): Promise<void> {
  const tree = processTree(app.pid);
  await app.stop();
  await settle(tree);
}

/**
 * The floor's start-up page, with the floor started by WebKitWebDriver as the shell is: the shell's
 * like-for-like reference, and with the floor on its own the harness's share of a launch.
 */
async function floorDrivenRun(index: number): Promise<Sample> {
  const { launched, phases } = await floorDrivenLaunch(work, `bench-floor-${index}`, floorBinary, null, stopAndSettle);
  return { firstScriptMs: phases.firstScript - launched, launched, phases, signInMs: null };
}

/** The shell, started by WebKitWebDriver. */
async function shellRun(
  index: number,
  measure: { signIn: boolean; memory: boolean; files: FileWork | null },
): Promise<Sample> {
  const { app, launched } = await launchDriven(`bench-shell-${index}`, shellBinary);
  try {
    // Read as in the floor's driven launch: no other driver command before it, while the page loads.
    const phases = await app.inPage<StartupPhases>(STARTUP_PHASES);
    await app.driver.manage().setTimeouts({ script: 120_000 });
    const signIn = measure.signIn ? await app.inPage<number | null>(signInReady(60_000)) : null;
    const sample: Sample = { firstScriptMs: phases.firstScript - launched, launched, phases, signInMs: signIn === null ? null : signIn - launched };
    if (measure.memory) {
      await new Promise((resolve) => setTimeout(resolve, 2000)); // let the page settle
      sample.memory = treeMemory(app.pid);
    }
    if (measure.files) {
      const result = await app.inPage<{ files: FileServing; sweep: SweepRow[] | string }>(fileScript(measure.files));
      sample.files = result.files;
      sample.sweep = result.sweep;
    }
    return sample;
  } finally {
    await stopAndSettle(app);
  }
}

async function chromiumRun(
  index: number,
  origin: string,
  measure: { signIn: boolean; memory: boolean; files: boolean },
): Promise<Sample> {
  const port = 9300 + index;
  const profile = fs.mkdtempSync(path.join(work, "chromium-"));
  const launched = Date.now();
  const child = spawn(
    chromiumBinary,
    chromiumAppArgs(origin, profile, port),
    { stdio: "ignore" },
  );
  try {
    const page = await connectPageOn(port, origin);
    const run = <T>(body: string) => page.evaluate<T>(`(async () => { ${body} })()`);
    const phases = await run<StartupPhases>(STARTUP_PHASES);
    const signIn = measure.signIn ? await run<number | null>(signInReady(20_000)) : null;
    const sample: Sample = { firstScriptMs: phases.firstScript - launched, launched, phases, signInMs: signIn === null ? null : signIn - launched };
    if (measure.memory) {
      await new Promise((resolve) => setTimeout(resolve, 2000));
      sample.memory = treeMemory(child.pid!);
    }
    sample.paths = await run<string[]>(LOADED_PATHS);
    if (measure.files) sample.files = await run<FileServing>(fileServing(sample.paths, origin, FILE_ROUNDS));
    page.close();
    return sample;
  } finally {
    const tree = processTree(child.pid!);
    child.kill("SIGTERM");
    await new Promise((resolve) => child.once("exit", resolve));
    await settle(tree);
  }
}

/** Medians of each start-up phase from launch, of the samples that tell them. */
function phaseLine(samples: Sample[]): string {
  const told = samples.filter((x) => x.phases && x.launched !== undefined);
  if (!told.length) return "n/a";
  const keys = ["navigation", "document", "parsed", "styles", "firstScript"] as const;
  return keys
    .map((key) => {
      const values = told.flatMap((x) => (x.phases![key] === null ? [] : [x.phases![key]! - x.launched!]));
      return values.length ? ms(median(values)) : "-";
    })
    .join(" / ");
}

function memoryLine(memory: TreeMemory): string {
  const parts = memory.byProcess.filter((p) => p.mib >= 1).map((p) => `${p.name} ${p.mib.toFixed(0)}`);
  return `${memory.totalMiB.toFixed(1)} MiB (${parts.join(", ")})`;
}

async function main() {
  const server = await serveFolder(webDist);
  const startup = wanted.has("startup");
  const shell: Sample[] = [];
  const chromium: Sample[] = [];
  const floor: Sample[] = [];
  const floorDrivenStartup: Sample[] = [];
  let floorServing = null as { files: FileServing; sweep: SweepRow[] | string } | null;
  let floorDriven = null as { files: FileServing; sweep: SweepRow[] | string } | null;
  try {
    const count = startup ? runs : 1;
    for (let i = 0; i < count; i++) {
      const last = i === count - 1;
      // The sign-in screen (and the local services behind it) matters to the start-up and memory figures only.
      const signIn = startup || wanted.has("memory");
      const measure = { signIn, memory: last && wanted.has("memory") };
      const withFiles = last && wanted.has("files");
      const launches: (() => Promise<void>)[] = [
        async () => {
          if (startup) floor.push(await floorRun());
        },
        async () => {
          if (startup) floorDrivenStartup.push(await floorDrivenRun(i));
        },
        async () => {
          chromium.push(await chromiumRun(i, server.origin, { ...measure, files: withFiles }));
        },
        // The file figures fetch the files that Chromium recorded, so the shell comes after it then.
        async () => {
          const files = withFiles ? { origin: server.origin, paths: chromium.at(-1)!.paths!, sweep: sweepPaths(webDist) } : null;
          if (files) {
            floorServing = await floorFiles(files);
            floorDriven = await floorFilesDriven(files);
          }
          shell.push(await shellRun(i, { ...measure, files }));
        },
      ];
      // Rounds of a balanced Latin square: over four rounds each program starts first once and follows each
      // other program once, so none always comes after the same one (a launch can still meet the traces of
      // the last, such as its files being written out).
      const order = withFiles ? [0, 1, 2, 3] : [0, 1, 3, 2].map((k) => (k + i) % launches.length);
      for (const k of order) await launches[k]();
    }
  } finally {
    await server.close();
  }
  const summary: string[] = [];
  if (startup) {
    const f = median(floor.map((s) => s.firstScriptMs));
    const d = median(floorDrivenStartup.map((x) => x.firstScriptMs));
    const s = median(shell.map((x) => x.firstScriptMs));
    const c = median(chromium.map((x) => x.firstScriptMs));
    const runsOf = (samples: Sample[]) => samples.map((x) => ms(x.firstScriptMs)).join(", ");
    console.log(`\nStart-up, median of ${runs} launches (each launch listed):`);
    console.log(`  launch to first script   floor under WebDriver ${ms(d)}   shell ${ms(s)}   chromium app ${ms(c)}   floor on its own ${ms(f)}`);
    console.log(`    runs: floor under WebDriver ${runsOf(floorDrivenStartup)}; shell ${runsOf(shell)}; chromium ${runsOf(chromium)}; floor on its own ${runsOf(floor)}`);
    // The shell is read through WebKitWebDriver, so the floor launched the same way is its like-for-like reference.
    console.log(`  shell / floor under WebDriver = ${(s / d).toFixed(2)}x (target <= 1.10x)   shell / chromium = ${(s / c).toFixed(2)}x`);
    console.log(`  shell / floor on its own = ${(s / f).toFixed(2)}x (the harness's share: floor under WebDriver - on its own = ${ms(d - f)})`);
    console.log("  phases from launch, medians: navigation start / document received / parsed / stylesheets received / first script");
    for (const [label, samples] of [["floor under WebDriver", floorDrivenStartup], ["shell", shell], ["chromium app", chromium]] as const) {
      console.log(`    ${label.padEnd(22)}${phaseLine(samples)}`);
    }
    // Median of the launches that reached the sign-in screen within the limit, with their count.
    const ready = (samples: Sample[]) => {
      const values = samples.map((x) => x.signInMs).filter((v): v is number => v !== null);
      return { value: values.length ? median(values) : null, note: `${values.length} of ${samples.length} reached` };
    };
    const { value: rs, note: shellNote } = ready(shell);
    const { value: rc, note: chromiumNote } = ready(chromium);
    console.log(`  launch to sign-in ready  shell ${ms(rs)} (${shellNote})   chromium app ${ms(rc)} (${chromiumNote}${rc === null ? "; the UI signs in through the shell's bridge" : ""})`);
    console.log(`    runs: shell ${shell.map((x) => ms(x.signInMs)).join(", ")}; chromium ${chromium.map((x) => ms(x.signInMs)).join(", ")}`);
    if (rs !== null && rc !== null) console.log(`  shell / chromium = ${(rs / rc).toFixed(2)}x`);
    summary.push(`start-up first script: shell ${ms(s)}, floor under WebDriver ${ms(d)} (${(s / d).toFixed(2)}x), floor on its own ${ms(f)} (${(s / f).toFixed(2)}x), chromium ${ms(c)}`);
    summary.push(`start-up sign-in ready: shell ${ms(rs)}, chromium ${ms(rc)}`);
  }
  const lastShell = shell.at(-1)!;
  const lastChromium = chromium.at(-1)!;
  if (wanted.has("memory") && lastShell.memory && lastChromium.memory) {
    console.log("\nMemory, PSS of the process tree with the UI open:");
    console.log(`  shell    ${memoryLine(lastShell.memory)}`);
    console.log(`  chromium ${memoryLine(lastChromium.memory)}`);
    const ratio = lastShell.memory.totalMiB / lastChromium.memory.totalMiB;
    console.log(`  shell / chromium = ${ratio.toFixed(2)}x`);
    summary.push(`memory: shell ${lastShell.memory.totalMiB.toFixed(1)} MiB, chromium ${lastChromium.memory.totalMiB.toFixed(1)} MiB (${ratio.toFixed(2)}x)`);
  }
  if (wanted.has("files") && lastShell.files && lastChromium.files && floorServing) {
    const sf = lastShell.files;
    const ff = floorServing.files;
    const pair = (label: string, f: FileServing, own: string) => {
      console.log(`  ${label}, ${own.padEnd(22)} ${ms(f.ownMs)}`);
      if (typeof f.otherMs !== "number") {
        console.log(`  ${label}, loopback HTTP          failed: ${f.otherMs}`);
        return null;
      }
      console.log(`  ${label}, loopback HTTP          ${ms(f.otherMs)}   (scheme / http = ${(f.ownMs / f.otherMs).toFixed(2)}x, paired rounds ${f.pairRatio!.toFixed(2)}x)`);
      console.log(`      rounds: scheme ${f.ownTimes!.map((t) => t.toFixed(0)).join(", ")}; http ${f.otherTimes!.map((t) => t.toFixed(0)).join(", ")} ms`);
      return f.ownMs / f.otherMs;
    };
    console.log(`\nEmbedded files: all ${sf.files} files of the start page (${(sf.bytes / 1024).toFixed(0)} KiB) at once, median round of ${FILE_ROUNDS}, with ${PAGE_FETCH ? "the page's own fetch" : "the browser's fetch"}:`);
    console.log(`  (${lastChromium.paths!.join(" ")})`);
    const shellRatio = pair("shell web view", sf, "app://localhost");
    const floorRatio = pair("floor web view", ff, "floor:// scheme");
    const fd = floorDriven!.files;
    const drivenRatio = pair("floor under WebDriver", fd, "floor:// scheme");
    console.log(`  chromium, loopback HTTP                ${ms(lastChromium.files.ownMs)}`);
    console.log(`  shell app:// / floor scheme = ${(sf.ownMs / ff.ownMs).toFixed(2)}x   shell http / floor http = ${typeof sf.otherMs === "number" && typeof ff.otherMs === "number" ? (sf.otherMs / ff.otherMs).toFixed(2) : "n/a"}x   app:// / chromium = ${(sf.ownMs / lastChromium.files.ownMs).toFixed(2)}x`);
    const sweeps = [
      { label: "shell", rows: lastShell.sweep },
      { label: "floor", rows: floorServing.sweep },
      { label: "floor under WebDriver", rows: floorDriven!.sweep },
    ];
    console.log(`\nSingle files, one fetch at a time (median of ${SWEEP_ROUNDS} rounds of ${SWEEP_REPEATS} fetches per origin), ms per fetch:`);
    for (const { label, rows } of sweeps) {
      if (typeof rows === "string" || !rows) {
        console.log(`  ${label}: failed: ${rows}`);
        continue;
      }
      for (const r of rows) {
        console.log(`  ${label} ${`${(r.bytes / 1024).toFixed(1)} KiB`.padStart(11)}  scheme ${r.ownMs.toFixed(2).padStart(6)}  http ${r.otherMs.toFixed(2).padStart(6)}  scheme / http ${r.pairRatio.toFixed(2)}x  (${r.path})`);
      }
      const fit = lineFit(rows.map((r) => r.bytes / 2 ** 20), rows.map((r) => r.ownMs - r.otherMs));
      console.log(`  ${label}: scheme - http per fetch = ${fit.intercept.toFixed(2)} ms + ${fit.slope.toFixed(2)} ms per MiB (least squares)`);
    }
    const floorNote =
      (floorRatio === null ? "" : `; floor scheme / http ${floorRatio.toFixed(2)}x, shell app:// / floor scheme ${(sf.ownMs / ff.ownMs).toFixed(2)}x`) +
      (drivenRatio === null ? "" : `; under WebDriver floor scheme / http ${drivenRatio.toFixed(2)}x, shell app:// / floor scheme ${(sf.ownMs / fd.ownMs).toFixed(2)}x`);
    summary.push(`embedded files (${sf.files}): app:// ${ms(sf.ownMs)}, http in web view ${ms(typeof sf.otherMs === "number" ? sf.otherMs : null)}${shellRatio === null ? "" : ` (${shellRatio.toFixed(2)}x, target <= 1.10x)`}${floorNote}, chromium ${ms(lastChromium.files.ownMs)}`);
  }
  console.log("\nSummary:");
  for (const line of summary) console.log(`  ${line}`);
  fs.rmSync(work, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});

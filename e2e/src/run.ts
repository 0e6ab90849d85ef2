// One run of the program: a private temporary home and data folders, its processes and their clean-up.
import { randomUUID } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { keepRunFolder } from "./config.ts";
import { killTagged, ManagedProcess, type StartOptions } from "./processes.ts";

/** Environment variable that marks every process a run starts. */
export const runMarker = "SUNDEW_E2E_RUN";

const activeRuns = new Set<Run>();

// Last resort when the test process ends without the asynchronous clean-up (a crash, a signal).
process.once("exit", () => {
  for (const run of activeRuns) run.killAllNow();
});
for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"] as const) {
  process.once(signal, () => {
    for (const run of activeRuns) run.killAllNow();
    process.exit(128 + os.constants.signals[signal]);
  });
}

export interface RunFolders {
  root: string;
  home: string;
  dataHome: string;
  configHome: string;
  cacheHome: string;
  runtimeDir: string;
  logs: string;
}

/** Owns a temporary folder tree and everything started for one test suite; `dispose` undoes it all. */
export class Run {
  readonly id = randomUUID();
  readonly folders: RunFolders;
  private readonly processes: ManagedProcess[] = [];
  private readonly cleanups: (() => Promise<void> | void)[] = [];
  /** The environment every process of the run gets; display and bus addresses are added as they start. */
  readonly env: NodeJS.ProcessEnv;

  constructor(label: string) {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), `sundew-e2e-${label}-`));
    const sub = (name: string, mode = 0o755) => {
      const dir = path.join(root, name);
      fs.mkdirSync(dir, { recursive: true, mode });
      fs.chmodSync(dir, mode);
      return dir;
    };
    this.folders = {
      root,
      home: sub("home"),
      dataHome: sub("home/.local/share"),
      configHome: sub("home/.config"),
      cacheHome: sub("home/.cache"),
      runtimeDir: sub("runtime", 0o700),
      logs: sub("logs"),
    };
    this.env = {
      PATH: process.env.PATH,
      LANG: process.env.LANG ?? "C.UTF-8",
      HOME: this.folders.home,
      XDG_DATA_HOME: this.folders.dataHome,
      XDG_CONFIG_HOME: this.folders.configHome,
      XDG_CACHE_HOME: this.folders.cacheHome,
      XDG_RUNTIME_DIR: this.folders.runtimeDir,
      // The shell turns compositing off unless told otherwise; with it off, WebKitGTK's WebDriver screenshots
      // hang after the first one, so the suites keep it on (at the cost of software GL memory).
      WEBKIT_DISABLE_COMPOSITING_MODE: "0",
      // No accessibility bus: nothing here reads it, and it would add two more daemons per run.
      NO_AT_BRIDGE: "1",
      [runMarker]: this.id,
      ...(process.env.SUNDEW_LOG ? { SUNDEW_LOG: process.env.SUNDEW_LOG } : {}),
    };
    activeRuns.add(this);
  }

  logFile(name: string): string {
    return path.join(this.folders.logs, `${name}.log`);
  }

  /** Starts a process of this run in its own group, logging to logs/<name>.log; it is stopped on dispose. */
  start(name: string, command: string, args: readonly string[], options: Partial<StartOptions> = {}): ManagedProcess {
    const child = new ManagedProcess(name, command, args, {
      env: { ...this.env, ...options.env },
      logFile: options.logFile ?? this.logFile(name),
      extraPipes: options.extraPipes,
      cwd: options.cwd ?? this.folders.home,
    });
    this.processes.push(child);
    return child;
  }

  /** Registers a clean-up step; steps run in reverse order of registration. */
  defer(step: () => Promise<void> | void): void {
    this.cleanups.push(step);
  }

  /** Runs the clean-up steps, stops every process (latest first) and removes the folder. Never throws. */
  async dispose(): Promise<void> {
    const errors: unknown[] = [];
    for (const step of this.cleanups.splice(0).reverse()) {
      try {
        await step();
      } catch (error) {
        errors.push(error);
      }
    }
    for (const child of this.processes.splice(0).reverse()) {
      await child.stop().catch((error: unknown) => errors.push(error));
    }
    killTagged(runMarker, this.id);
    activeRuns.delete(this);
    if (!keepRunFolder) fs.rmSync(this.folders.root, { recursive: true, force: true });
    for (const error of errors) console.error(`clean-up: ${error instanceof Error ? error.message : String(error)}`);
  }

  /** Synchronous kill of everything, for the process-exit path. */
  killAllNow(): void {
    for (const child of this.processes) child.signalGroup("SIGKILL");
    killTagged(runMarker, this.id);
    if (!keepRunFolder) fs.rmSync(this.folders.root, { recursive: true, force: true });
  }
}

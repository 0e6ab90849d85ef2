// Child processes of a run: each in its own process group, logged to a file, stopped group-wide.
import { spawn, type StdioOptions } from "node:child_process";
import fs from "node:fs";
import { within } from "./wait.ts";

export interface ExitStatus {
  code: number | null;
  signal: NodeJS.Signals | null;
}

export interface StartOptions {
  env: NodeJS.ProcessEnv;
  /** File that receives the process's standard output and error. */
  logFile: string;
  /** Extra pipes after stdin/stdout/stderr (fd 3 and up), e.g. for Xvfb's -displayfd. */
  extraPipes?: number;
  cwd?: string;
}

/** A child process that leads its own process group, so stopping it also stops what it started. */
export class ManagedProcess {
  readonly pid: number;
  readonly exited: Promise<ExitStatus>;
  exitStatus: ExitStatus | undefined;
  readonly pipes: NodeJS.ReadableStream[];

  constructor(
    readonly name: string,
    command: string,
    args: readonly string[],
    readonly options: StartOptions,
  ) {
    const log = fs.openSync(options.logFile, "a");
    const stdio: StdioOptions = ["ignore", log, log, ...Array<"pipe">(options.extraPipes ?? 0).fill("pipe")];
    const child = spawn(command, args, { env: options.env, cwd: options.cwd, stdio, detached: true });
    fs.closeSync(log);
    this.exited = new Promise((resolve, reject) => {
      child.once("error", (error) => reject(new Error(`${name}: could not start ${command}: ${error.message}`)));
      child.once("exit", (code, signal) => {
        this.exitStatus = { code, signal };
        resolve(this.exitStatus);
      });
    });
    // Keep an early spawn error from surfacing as an unhandled rejection; callers see it through `exited`.
    this.exited.catch(() => undefined);
    if (child.pid === undefined) throw new Error(`${name}: could not start ${command}`);
    this.pid = child.pid;
    this.pipes = (child.stdio.slice(3) as (NodeJS.ReadableStream | null)[]).filter(
      (p): p is NodeJS.ReadableStream => p !== null,
    );
    child.unref();
  }

  get running(): boolean {
    return this.exitStatus === undefined;
  }

  /** Sends `signal` to the whole process group; a group that is already gone is not an error. */
  signalGroup(signal: NodeJS.Signals): void {
    try {
      process.kill(-this.pid, signal);
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== "ESRCH") throw error;
    }
  }

  /** Asks the group to end, then kills whatever is left of it after `graceMs`. */
  async stop(graceMs = 3_000): Promise<void> {
    if (this.running) {
      this.signalGroup("SIGTERM");
      await within(`${this.name} to end`, this.exited, graceMs).catch(() => undefined);
    }
    this.signalGroup("SIGKILL");
    await within(`${this.name} to end after SIGKILL`, this.exited, 5_000).catch(() => undefined);
  }
}

/** Reads the first line a process writes on one of its extra pipes (e.g. a display number or an address). */
export function firstLine(pipe: NodeJS.ReadableStream, what: string, timeoutMs: number): Promise<string> {
  const line = new Promise<string>((resolve, reject) => {
    let text = "";
    pipe.setEncoding("utf8");
    pipe.on("data", (chunk: string) => {
      text += chunk;
      const end = text.indexOf("\n");
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    pipe.once("end", () => reject(new Error(`${what}: the pipe closed before a line was written`)));
  });
  return within(what, line, timeoutMs);
}

/**
 * Processes whose environment carries `NAME=value`: every descendant of a run inherits its marker,
 * which finds what slipped out of a process group (a daemon that detached itself).
 */
export function processesTagged(name: string, value: string): number[] {
  const needle = Buffer.from(`${name}=${value}\0`);
  return processesWhere((pid) => pid !== process.pid && fs.readFileSync(`/proc/${pid}/environ`).includes(needle));
}

/** The first child process of `parent`, if it has one. */
export function childOf(parent: number): number | undefined {
  return processesWhere((pid) => statFields(pid)[1] === String(parent))[0];
}

/** Whether a process exists and has not ended (a zombie has ended). */
export function isRunning(pid: number): boolean {
  try {
    return statFields(pid)[0] !== "Z";
  } catch {
    return false;
  }
}

/** Ids of the processes for which `test` holds; a process that ends or can't be read meanwhile is skipped. */
function processesWhere(test: (pid: number) => boolean): number[] {
  const found: number[] = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (test(Number(entry))) found.push(Number(entry));
    } catch {
      // Gone meanwhile, or not ours to read.
    }
  }
  return found;
}

/** The fields of /proc/<pid>/stat after the command name (which may hold spaces): state, parent, group, ... */
export function statFields(pid: number): string[] {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
}

/** Kills, by their ids, the processes that carry a run's marker. */
export function killTagged(name: string, value: string): void {
  for (const pid of processesTagged(name, value)) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // Already gone.
    }
  }
}

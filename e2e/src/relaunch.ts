// The program across "Restart" and "Update Ready": a relaunch starts a new process and the old one exits, so
// the program's process id changes. The new process inherits the old one's environment, and with it the
// inspector address that automation reaches it on; that is how it is found.
import fs from "node:fs";
import { isRunning, processesTagged } from "./processes.ts";

const inspectorVariable = "WEBKIT_INSPECTOR_SERVER";

/** A value of a process's environment, or undefined. */
export function environmentOf(pid: number, name: string): string | undefined {
  try {
    const entry = fs
      .readFileSync(`/proc/${pid}/environ`, "utf8")
      .split("\0")
      .find((line) => line.startsWith(`${name}=`));
    return entry?.slice(name.length + 1);
  } catch {
    return undefined;
  }
}

/** The file a process runs, without the kernel's " (deleted)" once an update replaced it. */
export function programFile(pid: number): string | undefined {
  try {
    return fs.readlinkSync(`/proc/${pid}/exe`).replace(/ \(deleted\)$/, "");
  } catch {
    return undefined;
  }
}

/** The process that runs the program now: the first one while it runs, then the one that replaced it. */
export class ProgramProcess {
  private current: number;
  private readonly file: string | undefined;
  readonly inspectorAddress: string | undefined;

  constructor(readonly first: number) {
    this.current = first;
    this.file = programFile(first);
    this.inspectorAddress = environmentOf(first, inspectorVariable);
  }

  get pid(): number {
    if (isRunning(this.current) || this.inspectorAddress === undefined) return this.current;
    // The web engine's helper processes inherit the address too; only the program runs the program's file.
    const next = processesTagged(inspectorVariable, this.inspectorAddress).find(
      (pid) => pid !== this.current && isRunning(pid) && programFile(pid) === this.file,
    );
    if (next !== undefined) this.current = next;
    return this.current;
  }
}

// Finds which process listens on a TCP port (from /proc, for processes this user may inspect), so that a
// start that finds its ports taken can say who holds them and what to do.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { createServer } from "node:net";
import { PORT_VARIABLES, type Ports, type ServiceName } from "./config.ts";
import { LOOPBACK } from "./http-util.ts";

export interface PortHolder {
  pid: number;
  /** The holder's command line, arguments joined by spaces. */
  command: string;
}

const LISTEN = "0A";

/** Socket inodes listening on `port`, from the kernel's tables of TCP sockets (IPv4 and IPv6). */
export function listeningInodes(port: number, tables: readonly string[] = readTables()): Set<string> {
  const inodes = new Set<string>();
  for (const table of tables) {
    for (const line of table.split("\n").slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length < 10 || fields[3] !== LISTEN) continue;
      const local = fields[1];
      const hexPort = local.slice(local.lastIndexOf(":") + 1);
      if (Number.parseInt(hexPort, 16) === port && fields[9] !== "0") inodes.add(fields[9]);
    }
  }
  return inodes;
}

function readTables(): string[] {
  const out: string[] = [];
  for (const file of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    try {
      out.push(readFileSync(file, "utf8"));
    } catch {
      // No IPv6 table on this machine.
    }
  }
  return out;
}

/** The process that holds a listening socket on `port`, or null when none this user can see does. */
export function portHolder(port: number): PortHolder | null {
  const inodes = listeningInodes(port);
  if (inodes.size === 0) return null;
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let fds: string[];
    try {
      fds = readdirSync(`/proc/${entry}/fd`);
    } catch {
      continue;  // gone, or another user's
    }
    for (const fd of fds) {
      let target: string;
      try {
        target = readlinkSync(`/proc/${entry}/fd/${fd}`);
      } catch {
        continue;
      }
      const match = /^socket:\[(\d+)\]$/.exec(target);
      if (match && inodes.has(match[1])) return { pid: Number(entry), command: commandLine(Number(entry)) };
    }
  }
  return null;
}

function commandLine(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").filter(Boolean).join(" ");
  } catch {
    return "";
  }
}

/** Whether something already listens on `port` of the loopback address (a listen there fails). */
export function portTaken(port: number): Promise<boolean> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once("error", (err: NodeJS.ErrnoException) => (err.code === "EADDRINUSE" ? resolve(true) : reject(err)));
    probe.listen(port, LOOPBACK, () => probe.close(() => resolve(false)));
  });
}

export interface TakenPort {
  service: ServiceName;
  port: number;
  holder: PortHolder | null;
}

/** The services' fixed ports (0 picks a free one and is never taken) that something already listens on. */
export async function takenPorts(ports: Ports): Promise<TakenPort[]> {
  const taken: TakenPort[] = [];
  for (const [service, port] of Object.entries(ports) as [ServiceName, number][]) {
    if (port !== 0 && (await portTaken(port))) taken.push({ service, port, holder: portHolder(port) });
  }
  return taken;
}

/** Says which ports are taken, by whom, and what to do about it. */
export function describeTakenPorts(taken: readonly TakenPort[]): string {
  const lines = ["The local services cannot start: their ports are taken."];
  const ours = new Set<number>();
  for (const { service, port, holder } of taken) {
    if (!holder) {
      lines.push(`  port ${port} (${service}): held by a process this user cannot see (another user's, or outside this system)`);
      continue;
    }
    const earlierRun = holder.command.includes("services/src/launch.ts");
    if (earlierRun) ours.add(holder.pid);
    lines.push(
      `  port ${port} (${service}): process ${holder.pid}, ${holder.command || "(command unknown)"}` +
        (earlierRun ? " - the local services of an earlier run, still running" : ""),
    );
  }
  if (ours.size > 0) lines.push(`Stop them with: kill ${[...ours].join(" ")}`);
  const others = taken.filter((t) => !t.holder || !ours.has(t.holder.pid));
  if (others.length > 0) {
    lines.push(
      `Stop the process that holds ${others.length === 1 ? "that port" : "those ports"}, or give the services other ports: ` +
        others.map((t) => `${PORT_VARIABLES[t.service]}=<port>`).join(" ") +
        " (the dev build of the program expects the default ports).",
    );
  }
  return lines.join("\n");
}

// Process-tree figures from /proc: descendants of a process and their proportional set size.
import fs from "node:fs";
import { isRunning, statFields } from "../../e2e/src/processes.ts";

/** Parent of every running process, by pid. */
function parents(): Map<number, number> {
  const map = new Map<number, number>();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      map.set(Number(entry), Number(statFields(Number(entry))[1]));
    } catch {
      // The process ended while we looked.
    }
  }
  return map;
}

/** The process and every process below it. */
export function processTree(root: number): number[] {
  const byParent = parents();
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, parent] of byParent) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

/** PSS in KiB of one process (0 when it is gone or unreadable). */
export function pssKiB(pid: number): number {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/** RSS in KiB of one process (0 when it is gone or unreadable). */
export function rssKiB(pid: number): number {
  try {
    return Number(/^VmRSS:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/** The command name of a process. */
export function commandName(pid: number): string {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

export interface TreeMemory {
  totalMiB: number;
  byProcess: { pid: number; name: string; mib: number }[];
}

/** PSS of the whole tree below `root`, in MiB, with the share of each process. */
export function treeMemory(root: number): TreeMemory {
  const byProcess = processTree(root).map((pid) => ({ pid, name: commandName(pid), mib: pssKiB(pid) / 1024 }));
  return { totalMiB: byProcess.reduce((sum, p) => sum + p.mib, 0), byProcess };
}

/** PSS in KiB of one process by what its mappings map (a file's path, "[heap]", "[anon]" for nameless), largest first. */
export function pssByMapping(pid: number): { mapping: string; kib: number }[] {
  let smaps = "";
  try {
    smaps = fs.readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return [];
  }
  const totals = new Map<string, number>();
  let current = "[anon]";
  for (const line of smaps.split("\n")) {
    // A mapping's head: "start-end perms offset dev inode [path]".
    const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/.exec(line);
    if (head) current = head[1] || "[anon]";
    else if (line.startsWith("Pss:")) totals.set(current, (totals.get(current) ?? 0) + Number(/(\d+)/.exec(line)?.[1] ?? 0));
  }
  return [...totals].map(([mapping, kib]) => ({ mapping, kib })).sort((a, b) => b.kib - a.kib);
}

/** Resolves once none of the processes runs any more, or after `timeoutMs` (then with the ones left). */
export async function processesGone(pids: number[], timeoutMs = 10_000): Promise<number[]> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const left = pids.filter(isRunning);
    if (!left.length || Date.now() > end) return left;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

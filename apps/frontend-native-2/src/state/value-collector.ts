// Drops from the page's sync node the texts nobody uses. A rich text holds each of its characters as a value
// of its own, and the node keeps every value it has loaded or written for the whole session: writing or
// reading many notes grows the page by about 0.9 MiB a note and keeps it. A dropped text leaves a shell
// with what it knew of the text; whoever needs it again loads it whole from the local store.
//
// Only texts, and only when it is safe to read them back later:
// - no listener (an open editor, a card on screen, a preview or a draft subscribes to its text, so it stays);
// - unchanged and unused over a whole interval between two passes (a text being typed or loaded stays);
// - the local store holds every transaction the node has (its writes are queued behind the node's, and a
//   text read back from it must be whole, also without the sync server);
// - the sync server is a peer and has all of it (a text written while not yet syncing stays);
// - the node's own checks: nothing in memory depends on it.
// Texts are written only through a subscription (the editor, a chat draft) or right after a load (a note's
// delete), never through a copy kept from an earlier load, which would write to a value no longer in the node.
// cojson's own collector (`enableGarbageCollector`) is not used: it drops any value, also the workspace's
// lists that the workspace's actions keep and write to.
import type { CoValueCore, LocalNode } from "cojson";

/**
 * Between two passes: a text unused for one whole interval is dropped at the next pass, 2-4 s after its last
 * use. Reading one back from the local store takes tens of milliseconds; a pass looks at each value once.
 */
export const COLLECT_EVERY_MS = 2_000;

export interface ValueCollector {
  /** One pass; returns how many texts it dropped. */
  pass(): number;
}

/** How many transactions a value holds over its sessions: they are only ever added, so every write changes it. */
export function transactionCount(sessions: Record<string, number | undefined>): number {
  let count = 0;
  for (const n of Object.values(sessions)) count += n ?? 0;
  return count;
}

/** Whether the node's local store holds every transaction the node has of `core`. */
function storedWhole(node: LocalNode, core: CoValueCore): boolean {
  const stored = node.storage?.getKnownState(core.id);
  if (!stored?.header) return false;
  return Object.entries(core.knownState().sessions).every(([session, count]) => (stored.sessions[session as never] ?? 0) >= (count ?? 0));
}

/** Whether there is a sync server and it holds every transaction of `core` the node has. */
function syncedWhole(node: LocalNode, core: CoValueCore): boolean {
  const servers = node.syncManager.getServerPeers(core.id);
  return servers.length > 0 && servers.every((peer) => node.syncManager.syncState.isSynced(peer, core.id));
}

export function valueCollector(node: LocalNode): ValueCollector {
  // The texts the last pass found unused, with their transaction counts then.
  let unused = new Map<string, number>();
  return {
    pass() {
      const next = new Map<string, number>();
      let dropped = 0;
      for (const core of node.allCoValues()) {
        if (core.verified?.header.type !== "coplaintext" || core.listeners.size > 0) continue;
        if (!storedWhole(node, core) || !syncedWhole(node, core)) continue;
        const count = transactionCount(core.knownState().sessions);
        if (unused.get(core.id) === count && node.internalUnmountCoValue(core.id)) dropped++;
        else next.set(core.id, count);
      }
      unused = next;
      return dropped;
    },
  };
}

/** Runs passes every `COLLECT_EVERY_MS` on the node until the returned stop is called. */
export function startValueCollector(node: LocalNode): () => void {
  const collector = valueCollector(node);
  const timer = setInterval(() => collector.pass(), COLLECT_EVERY_MS);
  return () => clearInterval(timer);
}

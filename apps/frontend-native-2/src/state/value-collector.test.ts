import Database from "better-sqlite3";
import { cojsonInternals, LocalNode, type Peer, type RawCoPlainText, type RawGroup } from "cojson";
import { getSqliteStorageAsync, type SQLiteDatabaseDriverAsync } from "cojson/dist/storage/index.js";
import { WasmCrypto } from "cojson/crypto/WasmCrypto";
import { afterEach, describe, expect, it } from "vitest";
import { valueCollector } from "@/state/value-collector";

const TEXT = "a line of the note's text\n".repeat(40);

/** An SQLite store behind an asynchronous driver: as the page's IndexedDB store, its writes queue behind the node. */
function asyncStore() {
  const db = new Database(":memory:");
  const driver: SQLiteDatabaseDriverAsync = {
    initialize: async () => undefined,
    run: async (sql, params) => void db.prepare(sql).run(...params),
    query: async <T>(sql: string, params: unknown[]) => db.prepare(sql).all(...params) as T[],
    get: async <T>(sql: string, params: unknown[]) => db.prepare(sql).get(...params) as T | undefined,
    transaction: async (callback) => {
      db.exec("BEGIN");
      try {
        await callback(driver);
        db.exec("COMMIT");
      } catch (error) {
        db.exec("ROLLBACK");
        throw error;
      }
    },
    closeDb: async () => db.close(),
  };
  return getSqliteStorageAsync(driver);
}

let serverNode: LocalNode | undefined;
let nextPeer = 0;
const nodes: LocalNode[] = [];
afterEach(async () => {
  while (nodes.length) await nodes.pop()!.gracefulShutdown();
  serverNode = undefined;
});

/** The sync server's node, in memory. */
async function server(): Promise<LocalNode> {
  if (serverNode) return serverNode;
  const crypto = await WasmCrypto.create();
  const secret = crypto.newRandomAgentSecret();
  serverNode = new LocalNode(secret, crypto.newRandomSessionID(crypto.getAgentID(secret)), crypto);
  nodes.push(serverNode);
  return serverNode;
}

/** A peer for a client's node: the sync server, connected now. */
async function serverPeer(): Promise<Peer> {
  const [asClient, asServer] = cojsonInternals.connectedPeers(`client-${++nextPeer}`, `server-${nextPeer}`, { peer1role: "client", peer2role: "server" });
  (await server()).syncManager.addPeer(asClient);
  return asServer;
}

/** An account's node; the page's has a local store. */
async function client({ store, synced = true }: { store: boolean; synced?: boolean }): Promise<LocalNode> {
  const { node } = await LocalNode.withNewlyCreatedAccount({
    creationProps: { name: "tester" },
    peers: synced ? [await serverPeer()] : [],
    crypto: await WasmCrypto.create(),
    storage: store ? await asyncStore() : undefined,
  });
  nodes.push(node);
  return node;
}

function sharedGroup(node: LocalNode): RawGroup {
  const group = node.createGroup();
  group.addMember("everyone", "writer");
  return group;
}

/** Waits until the sync server holds everything of `id` the node has. */
async function onServer(node: LocalNode, id: string): Promise<void> {
  for (const peer of node.syncManager.getServerPeers(id as never)) await node.syncManager.waitForSyncWithPeer(peer.id, id as never, 10_000);
}

/** Waits until the sync server and the local store hold everything of `id` the node has. */
async function settled(node: LocalNode, id: string): Promise<void> {
  await onServer(node, id);
  await node.syncManager.waitForStorageSync(id as never);
}

/** A text's content once it has loaded whole (a long one arrives from the local store in parts). */
async function loadedText(node: LocalNode, id: string): Promise<string> {
  const core = await node.loadCoValueCore(id as never);
  if (!core.isAvailable()) return "unavailable";
  await core.waitForFullStreaming();
  return (core.getCurrentContent() as RawCoPlainText).toString();
}

describe("the page's value collector", () => {
  it("drops a written text nobody uses; it loads back whole from the local store and takes edits that reach another client", async () => {
    const page = await client({ store: true });
    const text = sharedGroup(page).createPlainText(TEXT);
    await settled(page, text.id);

    const collector = valueCollector(page);
    expect(collector.pass()).toBe(0);
    expect(collector.pass()).toBe(1);
    expect(page.getCoValue(text.id).loadingState).toBe("garbageCollected");

    // Without the sync server: what loads is what the local store holds.
    for (const peer of page.syncManager.getServerPeers(text.id)) peer.gracefulShutdown();
    expect(await loadedText(page, text.id)).toBe(TEXT);

    (page.getLoaded(text.id) as RawCoPlainText).insertBefore(0, "edited: ");
    page.syncManager.addPeer(await serverPeer());
    await settled(page, text.id);
    const other = await client({ store: false });
    expect(await loadedText(other, text.id)).toBe(`edited: ${TEXT}`);
  });

  it("drops a text read from the sync server once the local store holds it; it loads back whole", async () => {
    const writer = await client({ store: false });
    const text = sharedGroup(writer).createPlainText(TEXT);
    await onServer(writer, text.id);
    const page = await client({ store: true });
    expect(await loadedText(page, text.id)).toBe(TEXT);
    await page.syncManager.waitForStorageSync(text.id);
    const collector = valueCollector(page);
    collector.pass();
    expect(collector.pass()).toBe(1);
    expect(page.getCoValue(text.id).loadingState).toBe("garbageCollected");
    expect(await loadedText(page, text.id)).toBe(TEXT);
  });

  type Held = { node: LocalNode; id: string; release?: () => Promise<void> | void };
  it.each<[string, () => Promise<Held>]>([
    [
      "a text with a listener (an open editor's)",
      async () => {
        const node = await client({ store: true });
        const text = sharedGroup(node).createPlainText(TEXT);
        await settled(node, text.id);
        const unsubscribe = node.getCoValue(text.id).subscribe(() => undefined);
        return { node, id: text.id, release: unsubscribe };
      },
    ],
    [
      "a text whose write to the local store is still queued",
      async () => {
        const node = await client({ store: true });
        const storage = node.storage!;
        const store = storage.store.bind(storage);
        const queued: Array<() => void> = [];
        storage.store = (...args) => void queued.push(() => store(...args));
        const text = sharedGroup(node).createPlainText(TEXT);
        await onServer(node, text.id);
        return {
          node,
          id: text.id,
          release: async () => {
            storage.store = store;
            for (const write of queued) write();
            await settled(node, text.id);
          },
        };
      },
    ],
    [
      "a text on a node without a sync server",
      async () => {
        const node = await client({ store: true, synced: false });
        const text = node.createGroup().createPlainText(TEXT);
        await node.syncManager.waitForStorageSync(text.id);
        return { node, id: text.id };
      },
    ],
    [
      "a value that is not a text",
      async () => {
        const node = await client({ store: true });
        const map = sharedGroup(node).createMap({ title: "note" });
        await settled(node, map.id);
        return { node, id: map.id };
      },
    ],
  ])("keeps %s", async (_name, hold) => {
    const { node, id, release } = await hold();
    const collector = valueCollector(node);
    collector.pass();
    expect(collector.pass()).toBe(0);
    expect(node.getCoValue(id as never).loadingState).toBe("available");
    if (!release) return;
    // Once let go, the same text is dropped: what kept it was the case itself.
    await release();
    collector.pass();
    expect(collector.pass()).toBe(1);
  });

  it("keeps a text written to between two passes until it is left alone for a whole interval", async () => {
    const page = await client({ store: true });
    const text = sharedGroup(page).createPlainText(TEXT);
    await settled(page, text.id);
    const collector = valueCollector(page);
    collector.pass();
    text.insertBefore(0, "typed ");
    await settled(page, text.id);
    expect(collector.pass()).toBe(0);
    expect(collector.pass()).toBe(1);
    expect(await loadedText(page, text.id)).toBe(`typed ${TEXT}`);
  });
});

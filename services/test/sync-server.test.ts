import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { LocalNode, type RawCoMap, type RawCoPlainText, type CoID } from "cojson";
import { WasmCrypto } from "cojson/crypto/WasmCrypto";
import { createWebSocketPeer } from "cojson-transport-ws";
import { WebSocket } from "ws";
import { afterEach, describe, expect, it } from "vitest";
import { startSyncServer as startInProcess, type SyncServer, type SyncServerOptions } from "../src/sync-server.ts";
import { startSyncServerProcess } from "../src/sync-process.ts";

type Shared = RawCoMap<{ from1?: string; from2?: string }>;
type Note = RawCoMap<{ title: string; text: CoID<RawCoPlainText> }>;

/** Only an explicit `collect()` drops values: every value not used since is old enough. */
const COLLECT_ON_CALL = { maxAgeMs: 0, intervalMs: 3_600_000 };

async function connectedAccount(url: string) {
  const crypto = await WasmCrypto.create();
  const ws = new WebSocket(`${url}/?key=test@example.com`);
  await new Promise((resolve, reject) => {
    ws.once("open", resolve);
    ws.once("error", reject);
  });
  const peer = createWebSocketPeer({ id: "sync-server", role: "server", websocket: ws as never, expectPings: false });
  const { node } = await LocalNode.withNewlyCreatedAccount({ creationProps: { name: "tester" }, peers: [peer], crypto });
  return { node, close: () => { ws.close(); return node.gracefulShutdown(); } };
}

function waitFor<T>(read: () => T | undefined, timeoutMs = 10_000): Promise<T> {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const tick = () => {
      const value = read();
      if (value !== undefined) return resolve(value);
      if (Date.now() - started > timeoutMs) return reject(new Error("condition not met"));
      setTimeout(tick, 20);
    };
    tick();
  });
}

type Node = LocalNode;

/** `count` notes, each a map naming a text of its own, readable by everyone. */
function writeNotes(node: Node, count: number): CoID<Note>[] {
  const group = node.createGroup();
  group.addMember("everyone", "writer");
  return Array.from({ length: count }, (_, i) => {
    const text = group.createPlainText(`text of note ${i} `.repeat(20));
    return group.createMap<Note>({ title: `note ${i}`, text: text.id }).id;
  });
}

/** Every note's title and text as `node` loads them from the server. */
async function readNotes(node: Node, ids: CoID<Note>[]): Promise<string[]> {
  return Promise.all(
    ids.map(async (id) => {
      const note = await node.load(id);
      if (note === "unavailable") return "unavailable";
      const text = await node.load(note.get("text")!);
      return `${note.get("title")}: ${text === "unavailable" ? "unavailable" : text.toString()}`;
    }),
  );
}

const isRunning = (pid: number) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

describe.each<[string, (opts: SyncServerOptions) => Promise<SyncServer>]>([
  ["in the caller's process", startInProcess],
  ["in a process of its own", startSyncServerProcess],
])("sync server %s", (_where, startSyncServer) => {
  const cleanups: Array<() => Promise<unknown> | void> = [];
  afterEach(async () => {
    while (cleanups.length) await cleanups.pop()!();
  });

  it("answers its health check", async () => {
    const server = await startSyncServer({ port: 0, dbPath: ":memory:" });
    cleanups.push(() => server.stop());
    const res = await fetch(`http://127.0.0.1:${server.port}/health`);
    expect(res.status).toBe(200);
    expect(await res.json()).toEqual({ status: "ok" });
  });

  it("refuses a WebSocket from a foreign web origin", async () => {
    const server = await startSyncServer({ port: 0, dbPath: ":memory:" });
    cleanups.push(() => server.stop());
    const ws = new WebSocket(`${server.url}/?key=x`, { origin: "https://evil.example" });
    const outcome = await new Promise<string>((resolve) => {
      ws.once("open", () => resolve("open"));
      ws.once("unexpected-response", (_req, res) => resolve(`status ${res.statusCode}`));
      ws.once("error", () => resolve("error"));
    });
    expect(outcome).not.toBe("open");
  });

  it("relays writes between two clients both ways", async () => {
    const server = await startSyncServer({ port: 0, dbPath: ":memory:" });
    cleanups.push(() => server.stop());
    const a = await connectedAccount(server.url);
    const b = await connectedAccount(server.url);
    cleanups.push(a.close, b.close);

    const group = a.node.createGroup();
    group.addMember("everyone", "writer");
    const map = group.createMap<Shared>();
    map.set("from1", "hello from a");
    await a.node.syncManager.waitForAllCoValuesSync();

    const seenByB = (await b.node.load(map.id as CoID<Shared>)) as Shared;
    expect(seenByB).not.toBe("unavailable");
    expect(seenByB.get("from1")).toBe("hello from a");

    seenByB.set("from2", "hello from b");
    const fromB = await waitFor(() => a.node.getLoaded(map.id as CoID<Shared>)?.get("from2"));
    expect(fromB).toBe("hello from b");
  });

  describe("with SQLite on disk", () => {
    let dir: string;
    afterEach(() => rmSync(dir, { recursive: true, force: true }));

    describe("with the value collector on", () => {
      const NOTES = 5;

      it("drops the notes no client uses and serves them whole again, also after a restart", async () => {
        dir = mkdtempSync(join(tmpdir(), "sync-"));
        const dbPath = join(dir, "sync.sqlite");
        let server = await startSyncServer({ port: 0, dbPath, collector: COLLECT_ON_CALL });
        const writer = await connectedAccount(server.url);
        const ids = writeNotes(writer.node, NOTES);
        await writer.node.syncManager.waitForAllCoValuesSync();
        const written = await readNotes(writer.node, ids);
        await writer.close();

        // Each note is two values, its map and its text; the group and the account they depend on stay.
        expect((await server.collect()).dropped).toBeGreaterThanOrEqual(2 * NOTES);
        const reader = await connectedAccount(server.url);
        expect(await readNotes(reader.node, ids)).toEqual(written);
        await reader.close();
        await server.stop();

        server = await startSyncServer({ port: 0, dbPath, collector: COLLECT_ON_CALL });
        cleanups.push(() => server.stop());
        const later = await connectedAccount(server.url);
        cleanups.push(later.close);
        expect(await readNotes(later.node, ids)).toEqual(written);
      });

      it("relays an edit of a dropped note to a client that holds it, and keeps it for a later client", async () => {
        dir = mkdtempSync(join(tmpdir(), "sync-"));
        const server = await startSyncServer({ port: 0, dbPath: join(dir, "sync.sqlite"), collector: COLLECT_ON_CALL });
        cleanups.push(() => server.stop());
        const writer = await connectedAccount(server.url);
        const holder = await connectedAccount(server.url);
        cleanups.push(writer.close, holder.close);
        const [id] = writeNotes(writer.node, 1);
        await writer.node.syncManager.waitForAllCoValuesSync();
        expect(await readNotes(holder.node, [id!])).toEqual(await readNotes(writer.node, [id!]));

        expect((await server.collect()).dropped).toBeGreaterThanOrEqual(2);
        const note = writer.node.getLoaded(id!)!;
        note.set("title", "renamed");
        writer.node.getLoaded(note.get("text")!)!.insertBefore(0, "edited ");
        await writer.node.syncManager.waitForAllCoValuesSync();
        const edited = await readNotes(writer.node, [id!]);
        expect(edited[0]).toMatch(/^renamed: edited text of note 0/);

        await waitFor(() => (holder.node.getLoaded(id!)?.get("title") === "renamed" ? true : undefined));
        const text = holder.node.getLoaded(note.get("text")!)!;
        await waitFor(() => (text.toString().startsWith("edited ") ? true : undefined));
        const later = await connectedAccount(server.url);
        cleanups.push(later.close);
        expect(await readNotes(later.node, [id!])).toEqual(edited);
      });
    });

    it("keeps data across a restart", async () => {
      dir = mkdtempSync(join(tmpdir(), "sync-"));
      const dbPath = join(dir, "sync.sqlite");
      let server: SyncServer = await startSyncServer({ port: 0, dbPath });
      const a = await connectedAccount(server.url);
      const group = a.node.createGroup();
      group.addMember("everyone", "reader");
      const map = group.createMap<Shared>();
      map.set("from1", "persisted");
      await a.node.syncManager.waitForAllCoValuesSync();
      await a.close();
      await server.stop();

      server = await startSyncServer({ port: 0, dbPath });
      cleanups.push(() => server.stop());
      const b = await connectedAccount(server.url);
      cleanups.push(b.close);
      const loaded = (await b.node.load(map.id as CoID<Shared>)) as Shared;
      expect(loaded).not.toBe("unavailable");
      expect(loaded.get("from1")).toBe("persisted");
    });

    it("a start on a taken port fails and leaves its store closed, so a later start opens it again", async () => {
      dir = mkdtempSync(join(tmpdir(), "sync-"));
      const dbPath = join(dir, "sync.sqlite");
      const holder = await startSyncServer({ port: 0, dbPath: ":memory:" });
      cleanups.push(() => holder.stop());
      await expect(startSyncServer({ port: holder.port, dbPath })).rejects.toMatchObject({ code: "EADDRINUSE" });
      // SQLite removes a WAL file when its last connection closes.
      expect(existsSync(`${dbPath}-wal`)).toBe(false);
      const server = await startSyncServer({ port: 0, dbPath });
      cleanups.push(() => server.stop());
      expect((await fetch(`http://127.0.0.1:${server.port}/health`)).status).toBe(200);
    });
  });
});

describe("sync server in a process of its own", () => {
  it("ends its process when stopped", async () => {
    const server = await startSyncServerProcess({ port: 0, dbPath: ":memory:" });
    expect(isRunning(server.pid)).toBe(true);
    await server.stop();
    expect(isRunning(server.pid)).toBe(false);
    // A second stop of an ended server does nothing.
    await server.stop();
  });
});

import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { LocalNode, type RawCoMap, type CoID } from "cojson";
import { WasmCrypto } from "cojson/crypto/WasmCrypto";
import { createWebSocketPeer } from "cojson-transport-ws";
import { WebSocket } from "ws";
import { afterEach, describe, expect, it } from "vitest";
import { startSyncServer as startInProcess, type SyncServer, type SyncServerOptions } from "../src/sync-server.ts";
import { startSyncServerProcess } from "../src/sync-process.ts";

type Shared = RawCoMap<{ from1?: string; from2?: string }>;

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

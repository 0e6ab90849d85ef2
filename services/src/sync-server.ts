import { createServer, type Server } from "node:http";
import { mkdirSync } from "node:fs";
import { dirname } from "node:path";
import Database from "better-sqlite3";
import { LocalNode, getSqliteStorage, type SQLiteDatabaseDriver } from "cojson";
import { setGarbageCollectorInterval, setGarbageCollectorMaxAge } from "cojson/dist/config.js";
import { WasmCrypto } from "cojson/crypto/WasmCrypto";
import { createWebSocketPeer } from "cojson-transport-ws";
import { WebSocketServer, type WebSocket } from "ws";
import { closeServer, isAllowedOrigin, listen, sendJson } from "./http-util.ts";

export interface SyncServerOptions {
  port: number;
  /** SQLite file; ":memory:" keeps everything in memory (tests). */
  dbPath: string;
  /** How long a value stays in memory unused; `false` keeps every value for the server's lifetime. */
  collector?: CollectorSettings | false;
}

export interface CollectorSettings {
  /** A value not read or written for this long is dropped from memory (it stays in the store). */
  maxAgeMs: number;
  /** How often the collector looks for such values. */
  intervalMs: number;
}

/**
 * The server holds a value only while clients use it: each message about a value counts as a use, and a
 * client's later load or write brings a dropped value back from SQLite (synchronous, so nothing it holds
 * is still to be written when a value is dropped). The age bounds what the server holds to what clients
 * used in the last 15-20 s; a value being typed in or loaded stays. Its crypto's WebAssembly memory never
 * shrinks: it stays at the most the server held at once, so a longer age would keep more for good.
 */
export const DEFAULT_COLLECTOR: CollectorSettings = { maxAgeMs: 15_000, intervalMs: 5_000 };

export interface SyncServer {
  port: number;
  url: string;
  /** One pass of the value collector now (none when it is off); resolves to what it dropped and what is held. */
  collect(): Promise<MemoryCount>;
  stop(): Promise<void>;
}

export interface MemoryCount {
  /** Values the server holds whole in memory. */
  loaded: number;
  /** Values this collection dropped from memory. */
  dropped: number;
  /** The process's JavaScript heap in use and its memory outside that heap (WebAssembly, buffers), in bytes. */
  heapUsed: number;
  external: number;
}

const PING_INTERVAL_MS = 1500;

/** Adapts a better-sqlite3 connection to the driver cojson's SQLite storage expects. */
export function betterSqliteDriver(db: Database.Database): SQLiteDatabaseDriver {
  return {
    run: (sql, params) => void db.prepare(sql).run(...(params as unknown[])),
    get: <T>(sql: string, params: unknown[]) => db.prepare(sql).get(...params) as T | undefined,
    query: <T>(sql: string, params: unknown[]) => db.prepare(sql).all(...params) as T[],
    transaction: (callback) => void db.transaction(callback)(),
    closeDb: () => db.close(),
  };
}

/** The synchronisation peer: a cojson node that stores every value it receives and relays it to its clients. */
export async function startSyncServer(opts: SyncServerOptions): Promise<SyncServer> {
  const crypto = await WasmCrypto.create();
  const agentSecret = crypto.newRandomAgentSecret();
  const node = new LocalNode(agentSecret, crypto.newRandomSessionID(crypto.getAgentID(agentSecret)), crypto);

  if (opts.dbPath !== ":memory:") mkdirSync(dirname(opts.dbPath), { recursive: true });
  const db = new Database(opts.dbPath);
  db.pragma("journal_mode = WAL");
  node.setStorage(getSqliteStorage(betterSqliteDriver(db)));
  const collector = opts.collector ?? DEFAULT_COLLECTOR;
  if (collector) {
    // The library's settings, one set per process: the age is read on each pass, the interval when enabled.
    setGarbageCollectorMaxAge(collector.maxAgeMs);
    setGarbageCollectorInterval(collector.intervalMs);
    node.enableGarbageCollector();
  }

  const server: Server = createServer((req, res) => {
    const path = new URL(req.url ?? "/", "http://localhost").pathname;
    if (path === "/health") return sendJson(res, 200, { status: "ok" });
    sendJson(res, 404, { error: "Not found" });
  });

  const wss = new WebSocketServer({ noServer: true });
  const sockets = new Set<WebSocket>();
  server.on("upgrade", (req, socket, head) => {
    // Browsers send an Origin; only the app's own and loopback pages may connect. Node clients send none.
    const origin = req.headers.origin;
    if (origin !== undefined && !isAllowedOrigin(origin)) {
      socket.end("HTTP/1.1 403 Forbidden\r\nConnection: close\r\n\r\n");
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => wss.emit("connection", ws, req));
  });

  let nextPeer = 0;
  wss.on("connection", (ws: WebSocket) => {
    sockets.add(ws);
    const ping = setInterval(() => {
      if (ws.readyState === ws.OPEN) ws.send(JSON.stringify({ type: "ping", time: Date.now(), dc: "local" }));
    }, PING_INTERVAL_MS);
    ws.on("close", () => {
      clearInterval(ping);
      sockets.delete(ws);
    });
    const peer = createWebSocketPeer({
      id: `client-${++nextPeer}`,
      role: "client",
      websocket: ws as never,
      expectPings: false,
      batchingByDefault: false,
      deletePeerStateOnClose: true,
    });
    node.syncManager.addPeer(peer);
  });

  const shutDownStore = async () => {
    await node.gracefulShutdown();
    try {
      db.close();
    } catch {
      // already closed by the storage
    }
  };
  let port: number;
  try {
    port = await listen(server, opts.port);
  } catch (error) {
    // A port that is taken leaves nothing open: a later start may open the same store file again.
    wss.close();
    await shutDownStore();
    throw error;
  }
  return {
    port,
    url: `ws://127.0.0.1:${port}`,
    async collect() {
      const held = () => {
        let count = 0;
        for (const value of node.allCoValues()) if (value.isAvailable()) count++;
        return count;
      };
      const before = held();
      node.garbageCollector?.collect();
      const loaded = held();
      const { heapUsed, external } = process.memoryUsage();
      return { loaded, dropped: before - loaded, heapUsed, external };
    },
    async stop() {
      for (const ws of sockets) ws.terminate();
      wss.close();
      await closeServer(server);
      await shutDownStore();
    },
  };
}

// Sync latency: the time from a keystroke in one client to the change showing in a second client, through
// the local sync server (in-memory store, loopback WebSocket), as the notes' character lists carry it: each
// keystroke appends one character to a shared list in one client, and the other client's subscription sees
// it. Both clients live in this process, so one clock times both ends. Reference in the same run: the round
// trip of a plain WebSocket echo over loopback, the floor of any relay.
// Run: npx tsx bench/sync-latency.ts   (BENCH_KEYSTROKES, default 300)
import { performance } from "node:perf_hooks";
import { LocalNode, type CoID, type RawCoList } from "cojson";
import { WasmCrypto } from "cojson/crypto/WasmCrypto";
import { createWebSocketPeer } from "cojson-transport-ws";
import { WebSocket, WebSocketServer } from "ws";
import { startSyncServer } from "../services/src/sync-server.ts";

const keystrokes = Number(process.env.BENCH_KEYSTROKES ?? 300);
const percentile = (values: number[], p: number) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))]!;
const ms = (value: number) => `${value.toFixed(2)} ms`;

async function client(url: string, name: string) {
  const crypto = await WasmCrypto.create();
  const ws = new WebSocket(`${url}/?key=bench@example.com`);
  await new Promise((resolve, reject) => {
    ws.once("open", resolve);
    ws.once("error", reject);
  });
  const peer = createWebSocketPeer({ id: "sync-server", role: "server", websocket: ws as never, expectPings: false });
  const { node } = await LocalNode.withNewlyCreatedAccount({ creationProps: { name }, peers: [peer], crypto });
  return { node, close: async () => { ws.close(); await node.gracefulShutdown(); } };
}

async function echoFloor(rounds: number): Promise<number[]> {
  const server = new WebSocketServer({ host: "127.0.0.1", port: 0 });
  server.on("connection", (socket) => socket.on("message", (data) => socket.send(data)));
  await new Promise((resolve) => server.once("listening", resolve));
  const { port } = server.address() as { port: number };
  const ws = new WebSocket(`ws://127.0.0.1:${port}`);
  await new Promise((resolve) => ws.once("open", resolve));
  const times: number[] = [];
  for (let i = 0; i < rounds; i++) {
    const started = performance.now();
    await new Promise<void>((resolve) => {
      ws.once("message", () => resolve());
      ws.send(`k${i}`);
    });
    times.push(performance.now() - started);
  }
  ws.close();
  await new Promise((resolve) => server.close(resolve));
  return times;
}

const sync = await startSyncServer({ port: 0, dbPath: ":memory:" });
const writer = await client(sync.url, "writer");
const reader = await client(sync.url, "reader");
try {
  const group = writer.node.createGroup();
  group.addMember("everyone", "writer");
  const list = group.createList<RawCoList<string>>();
  list.append("<");
  await writer.node.syncManager.waitForAllCoValuesSync();
  const seen = (await reader.node.load(list.id as CoID<RawCoList<string>>)) as RawCoList<string>;
  if ((seen as unknown) === "unavailable") throw new Error("the second client cannot load the list");

  // The second client's view of the list: a subscription that resolves whoever waits for a length.
  let waiting: { length: number; resolve: () => void } | undefined;
  const unsubscribe = seen.core.subscribe(() => {
    const current = reader.node.getLoaded(list.id as CoID<RawCoList<string>>);
    if (waiting && current && current.entries().length >= waiting.length) {
      const done = waiting.resolve;
      waiting = undefined;
      done();
    }
  });

  const times: number[] = [];
  for (let i = 0; i < keystrokes; i++) {
    const length = list.entries().length + 1;
    const shown = new Promise<void>((resolve) => (waiting = { length, resolve }));
    const started = performance.now();
    list.append(String.fromCharCode(97 + (i % 26)));
    await shown;
    times.push(performance.now() - started);
    // A person types a few characters a second; leave the relay idle between keystrokes as typing would.
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
  unsubscribe();
  const floor = await echoFloor(keystrokes);

  const median = percentile(times, 0.5);
  console.log(`Sync latency over ${keystrokes} keystrokes (one character each, loopback sync server):`);
  console.log(`  keystroke to second client   median ${ms(median)}   p90 ${ms(percentile(times, 0.9))}   max ${ms(Math.max(...times))}`);
  console.log(`  WebSocket echo (floor)        median ${ms(percentile(floor, 0.5))}   p90 ${ms(percentile(floor, 0.9))}`);
  console.log(`  target: median under 50 ms: ${median < 50 ? "met" : "missed"}`);
  console.log("Summary:");
  console.log(`  sync keystroke to second client: median ${ms(median)}, p90 ${ms(percentile(times, 0.9))} (echo floor ${ms(percentile(floor, 0.5))})`);
} finally {
  await reader.close();
  await writer.close();
  await sync.stop();
}

// @vitest-environment node
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import type { AgentSecret, Peer } from "cojson";
import { WasmCrypto } from "cojson/crypto/WasmCrypto";
import { WebSocketPeerWithReconnection } from "cojson-transport-ws";
import {
  co,
  createJazzContextForNewAccount,
  createJazzContextFromExistingCredentials,
  Group,
  MockSessionProvider,
  type Account,
  type CoRichText,
} from "jazz-tools";
import { WebSocket } from "ws";
import { currentStoredText, writeStoredText } from "./write-stored-text.ts";
import { randomSequence } from "../../test-support/random-sequence.ts";

// Five clients type into one note through the real sync server, run as its own process on an
// on-disk store, while that server is stopped and started twice and one client is dropped and
// brought back from its account's secret. Afterwards every client holds the same text, every
// word a client saw synced is in it, whole and in the order typed, and the server's memory is
// back near where it started.
vi.setConfig({ testTimeout: 150_000, hookTimeout: 60_000 });

const repoRoot = resolve(fileURLToPath(new URL(".", import.meta.url)), "../../../../..");
const syncServerModule = join(repoRoot, "services/src/sync-server.ts");

interface Memory {
  /** Heap in use after a full collection, in bytes. */
  heapUsed: number;
  /** Resident set size from /proc, in bytes. */
  rss: number;
}

/** The sync server in a process of its own, so its memory is its own and it can be killed outright. */
class ServerProcess {
  private constructor(
    private readonly child: ChildProcess,
    readonly port: number,
  ) {}

  static async start(dbPath: string, port: number): Promise<ServerProcess> {
    const script = `
      const { startSyncServer } = await import(${JSON.stringify(syncServerModule)});
      const server = await startSyncServer({ port: ${port}, dbPath: ${JSON.stringify(dbPath)} });
      process.on("message", async (message) => {
        if (message === "memory") {
          globalThis.gc();
          process.send({ memory: { heapUsed: process.memoryUsage().heapUsed } });
        } else if (message === "stop") {
          await server.stop();
          process.exit(0);
        }
      });
      process.send({ port: server.port });
    `;
    const child = spawn(process.execPath, ["--expose-gc", "--import", "tsx", "--input-type=module", "-e", script], {
      cwd: repoRoot,
      stdio: ["ignore", "inherit", "inherit", "ipc"],
    });
    const started = await new Promise<number>((done, fail) => {
      child.once("message", (message: { port?: number }) => (message.port ? done(message.port) : fail(new Error("no port"))));
      child.once("exit", (code) => fail(new Error(`the sync server exited with ${code} while starting`)));
    });
    child.removeAllListeners("exit");
    return new ServerProcess(child, started);
  }

  get url(): string {
    return `ws://127.0.0.1:${this.port}`;
  }

  async memory(): Promise<Memory> {
    const answer = new Promise<{ heapUsed: number }>((done) =>
      this.child.once("message", (message: { memory: { heapUsed: number } }) => done(message.memory)),
    );
    this.child.send("memory");
    const { heapUsed } = await answer;
    const status = readFileSync(`/proc/${this.child.pid}/status`, "utf8");
    const rss = Number(/VmRSS:\s+(\d+) kB/.exec(status)![1]) * 1024;
    return { heapUsed, rss };
  }

  /** Stops the server: closing its connections and store, or killing the process outright. */
  async stop(how: "graceful" | "kill"): Promise<void> {
    const exited = new Promise((done) => this.child.once("exit", done));
    if (how === "kill") this.child.kill("SIGKILL");
    else this.child.send("stop");
    await exited;
  }
}

interface Credentials {
  accountID: string;
  secret: AgentSecret;
}

/** One client: an account's node, connected to the sync server by a link that reconnects, and its copy of the note. */
interface Client {
  account: Account;
  value: CoRichText;
  link: WebSocketPeerWithReconnection;
  done: () => void;
}

function reconnectingLink(url: string, addPeer: (peer: Peer) => void) {
  const link = new WebSocketPeerWithReconnection({
    peer: url,
    reconnectionTimeout: 100,
    addPeer,
    removePeer: () => {},
    WebSocketConstructor: WebSocket as never,
  });
  link.enable();
  return link;
}

async function connect(url: string, credentials: Credentials | string): Promise<Omit<Client, "value">> {
  const crypto = await WasmCrypto.create();
  const peers: Peer[] = [];
  let node: Account["$jazz"]["localNode"] | undefined;
  const link = reconnectingLink(url, (peer) => (node ? node.syncManager.addPeer(peer) : void peers.push(peer)));
  await link.waitUntilConnected();
  const common = { peers, crypto, sessionProvider: new MockSessionProvider() };
  const context =
    typeof credentials === "string"
      ? await createJazzContextForNewAccount({ ...common, creationProps: { name: credentials } })
      : await createJazzContextFromExistingCredentials({ ...common, credentials, asActiveAccount: false });
  node = context.account.$jazz.localNode;
  return { account: context.account, link, done: context.done };
}

/** Drops a client at once: its link and its node go, with whatever it had not sent yet. */
function drop(client: Client): void {
  client.link.disable();
  client.done();
}

/** Words as `<letter><number>z`: none is a part of another, so each is found on its own. */
const wordOf = (client: number, n: number) => `${"abcde"[client]}${n}z`;

/** The words of a stored text, in order: its text with the markup taken out. */
const tokens = (stored: string) => stored.replace(/<[^>]*>/g, " ").split(/\s+/).filter(Boolean);

const paragraphs = 5;

/** Appends a word at the end of one paragraph of the stored text, as typing there does. */
function typeWord(value: CoRichText, paragraph: number, word: string): void {
  const parts = currentStoredText(value).split("</p>");
  parts[paragraph] = `${parts[paragraph]} ${word}`;
  writeStoredText(value, parts.join("</p>"));
}

async function waitUntil(check: () => boolean | Promise<boolean>, what: string, timeoutMs = 30_000): Promise<void> {
  const started = Date.now();
  while (!(await check())) {
    if (Date.now() - started > timeoutMs) throw new Error(`Gave up waiting: ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

describe("five clients typing into one note while the sync server and one client go down and come back", () => {
  let dir: string;
  let server: ServerProcess | undefined;
  const clients: (Client | undefined)[] = [];
  afterAll(async () => {
    for (const client of clients) if (client) drop(client);
    await server?.stop("kill");
    rmSync(dir, { recursive: true, force: true });
  });

  it("ends with one text holding every acknowledged word in order, and the server's memory back near its start", async () => {
    dir = mkdtempSync(join(tmpdir(), "sync-soak-"));
    const dbPath = join(dir, "sync.sqlite");
    server = await ServerProcess.start(dbPath, 0);
    const { port } = server;
    const random = randomSequence(26);

    // Five accounts, each on its own node; the first shares the note with the others as writers.
    const credentials: Credentials[] = [];
    const accounts: Omit<Client, "value">[] = [];
    for (let i = 0; i < 5; i++) {
      const connected = await connect(server.url, `client ${i}`);
      accounts.push(connected);
      credentials.push({ accountID: connected.account.$jazz.id, secret: connected.account.$jazz.localNode.agentSecret });
    }
    const group = Group.create({ owner: accounts[0]!.account });
    for (const { account } of accounts.slice(1)) group.addMember(account, "writer");
    const note = co.richText().create(Array.from({ length: paragraphs }, (_, i) => `<p>p${i}</p>`).join(""), group);
    await accounts[0]!.account.$jazz.waitForAllCoValuesSync();
    const loadNote = async (account: Account) => {
      const value = await co.richText().load(note.$jazz.id, { loadAs: account });
      if (!value.$isLoaded) throw new Error("A client cannot load the note");
      return value;
    };
    for (const [i, connected] of accounts.entries()) clients[i] = { ...connected, value: i === 0 ? note : await loadNote(connected.account) };

    // Every word each client typed, by paragraph, in the order typed; and how many of them it saw synced.
    const typed: { paragraph: number; word: string }[][] = clients.map(() => []);
    const acknowledged = clients.map(() => 0);
    let words = 0;
    const typeRound = async (count: number, who: readonly number[] = [0, 1, 2, 3, 4]) => {
      for (let step = 0; step < count; step++) {
        const i = who[random(who.length)]!;
        // At the end of any paragraph: clients type at one place at once, and while the server
        // is down or a client is dropped each types there unseen by the others.
        const paragraph = random(paragraphs);
        const word = wordOf(i, words++);
        typeWord(clients[i]!.value, paragraph, word);
        typed[i]!.push({ paragraph, word });
        if (random(4) === 0) await new Promise((done) => setTimeout(done, random(5)));
      }
    };
    const acknowledge = async (who: readonly number[] = [0, 1, 2, 3, 4]) => {
      for (const i of who) {
        const count = typed[i]!.length;
        await clients[i]!.account.$jazz.waitForAllCoValuesSync();
        acknowledged[i] = count;
      }
    };

    // The server's memory once it holds the note and the accounts, before the typing starts.
    const startMemory = await server.memory();

    await typeRound(300);
    await acknowledge();
    await server.stop("graceful");
    await typeRound(100); // while the server is down
    server = await ServerProcess.start(dbPath, port);

    await typeRound(300);
    await acknowledge();
    await server.stop("kill");
    await typeRound(100);
    server = await ServerProcess.start(dbPath, port);

    await typeRound(300);
    await acknowledge();
    // The fifth client types a little more and is dropped before it can send it; it comes back
    // as a new node from its account's secret and loads the note from the server.
    await typeRound(20, [4]);
    drop(clients[4]!);
    const dropped = typed[4]!.splice(acknowledged[4]!);
    const back = await connect(server.url, credentials[4]!);
    clients[4] = { ...back, value: await loadNote(back.account) };
    await typeRound(300);
    await acknowledge();

    const texts = () => clients.map((client) => currentStoredText(client!.value));
    await waitUntil(() => new Set(texts()).size === 1, "every client holds the same text");
    const [text] = texts();
    const found = tokens(text!);

    // Every word present once, whole; each client's words of a paragraph in the order it typed them.
    const droppedWords = new Set(dropped.map(({ word }) => word));
    const expected = new Set([...Array.from({ length: paragraphs }, (_, i) => `p${i}`), ...typed.flat().map(({ word }) => word)]);
    expect(found.filter((token) => !expected.has(token) && !droppedWords.has(token))).toEqual([]);
    const inParagraphs = text!.split("</p>").map(tokens);
    for (const [i, own] of typed.entries()) {
      expect(acknowledged[i]).toBe(own.length);
      for (let paragraph = 0; paragraph < paragraphs; paragraph++) {
        const mine = own.filter((entry) => entry.paragraph === paragraph).map(({ word }) => word);
        const seen = inParagraphs[paragraph]!.filter((token) => token.startsWith("abcde"[i]!) && !droppedWords.has(token));
        expect(seen, `client ${i}, paragraph ${paragraph}`).toEqual(mine);
      }
    }

    // The server's memory once the clients have gone, against its start: generous bounds
    // (the note's history of some thousand edits is loaded in it), that a leak per
    // connection, message or restart would exceed.
    for (const client of clients) drop(client!);
    clients.length = 0;
    const endMemory = await server.memory();
    expect(endMemory.heapUsed - startMemory.heapUsed).toBeLessThan(48 * 1024 * 1024);
    expect(endMemory.rss - startMemory.rss).toBeLessThan(96 * 1024 * 1024);
    console.info(
      `sync server heap ${(startMemory.heapUsed / 2 ** 20).toFixed(1)} → ${(endMemory.heapUsed / 2 ** 20).toFixed(1)} MiB, ` +
        `RSS ${(startMemory.rss / 2 ** 20).toFixed(1)} → ${(endMemory.rss / 2 ** 20).toFixed(1)} MiB, ${words} words`,
    );
  });
});

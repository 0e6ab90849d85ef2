import { join } from "node:path";
import { WasmCrypto } from "cojson/crypto/WasmCrypto";
import { createWebSocketPeer } from "cojson-transport-ws";
import { createJazzContextForNewAccount, MockSessionProvider, type Account } from "jazz-tools";
import { startWorker } from "jazz-tools/worker";
import { WebSocket } from "ws";
import { readJsonFile, writeFileAtomic } from "../json-file.ts";

export interface WorkerCredentials {
  accountID: string;
  accountSecret: string;
}

export interface JazzWorker {
  account: Account;
  credentials: WorkerCredentials;
  stop(): Promise<void>;
}

function openSocket(url: string): Promise<WebSocket> {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url);
    ws.once("open", () => resolve(ws));
    ws.once("error", reject);
  });
}

/** A new sync account connected to the sync server, synced there; `close` disconnects it. */
export async function createSyncAccount(syncUrl: string, name: string) {
  const ws = await openSocket(syncUrl);
  const peer = createWebSocketPeer({ id: "sync-server", role: "server", websocket: ws as never, expectPings: false });
  const context = await createJazzContextForNewAccount({
    creationProps: { name },
    peers: [peer],
    crypto: await WasmCrypto.create(),
    sessionProvider: new MockSessionProvider(),
  });
  await context.account.$jazz.waitForAllCoValuesSync();
  return {
    account: context.account,
    close: () => {
      context.done();
      ws.close();
    },
  };
}

/** Creates the back end's sync account and returns its credentials. */
async function createWorkerAccount(syncUrl: string, name: string): Promise<WorkerCredentials> {
  const { account, close } = await createSyncAccount(syncUrl, name);
  const credentials = { accountID: account.$jazz.id, accountSecret: account.$jazz.localNode.agentSecret };
  close();
  return credentials;
}

/**
 * The back end's own sync account (the administrator of every workspace group), connected to the local sync
 * server only. Its credentials are created once and kept in the data folder, readable by the owner alone.
 */
export async function startJazzWorker(opts: { syncUrl: string; dataDir: string | null }): Promise<JazzWorker> {
  const file = opts.dataDir ? join(opts.dataDir, "worker-account.json") : null;
  let credentials = file ? readJsonFile<WorkerCredentials | null>(file, null) : null;
  if (!credentials) {
    credentials = await createWorkerAccount(opts.syncUrl, "sundew back end");
    if (file) writeFileAtomic(file, JSON.stringify(credentials));
  }
  const { worker, shutdownWorker, waitForConnection } = await startWorker({
    accountID: credentials.accountID,
    accountSecret: credentials.accountSecret,
    syncServer: opts.syncUrl,
    WebSocket: WebSocket as never,
    skipInboxLoad: true,
    asActiveAccount: false,
  });
  await waitForConnection();
  return { account: worker as Account, credentials, stop: () => shutdownWorker() };
}

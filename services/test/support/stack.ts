import { WasmCrypto } from "cojson/crypto/WasmCrypto";
import { createWebSocketPeer } from "cojson-transport-ws";
import { createJazzContextForNewAccount, MockSessionProvider } from "jazz-tools";
import { WebSocket } from "ws";
import type { AuthServer } from "../../src/auth/server.ts";
import { startBackend, type BackendOptions, type BackendServer } from "../../src/backend/server.ts";
import type { FetchLimits } from "../../src/backend/web-content.ts";
import { createSyncAccount } from "../../src/backend/worker.ts";
import { startSyncServer, type SyncServer } from "../../src/sync-server.ts";
import { latestCode, startTestAuth } from "./auth.ts";
import { loadNativeClerk } from "./clerk-native.ts";
import { testSecrets } from "./secrets.ts";

export interface Stack {
  sync: SyncServer;
  auth: AuthServer;
  backend: BackendServer;
  stop(): Promise<void>;
}

/**
 * Sync server (in memory), authentication stand-in and back end on free ports; the stand-in tells the back end
 * of new users unless `settleAtSignUp` is false.
 */
export async function startStack(fetchLimits?: FetchLimits, backendOptions: Partial<BackendOptions> & { settleAtSignUp?: boolean } = {}): Promise<Stack> {
  const { settleAtSignUp = true, ...backendRest } = backendOptions;
  const s = testSecrets();
  const sync = await startSyncServer({ port: 0, dbPath: ":memory:" });
  // Tokens outlive a suite on a loaded machine; the tests of expiry sign their tokens in the past.
  const auth = await startTestAuth({ tokenLifetimeSeconds: 900 });
  const backend = await startBackend({
    port: 0,
    authUrl: auth.url,
    secretKey: s.authSecretKey,
    jwtKey: s.sessionPublicKeyPem,
    syncUrl: sync.url,
    dataDir: null,
    fetchLimits,
    ...backendRest,
  });
  if (settleAtSignUp) auth.onUserCreated((userId) => backend.settleInvitations(userId));
  return {
    sync,
    auth,
    backend,
    async stop() {
      await backend.stop();
      await auth.stop();
      await sync.stop();
    },
  };
}

export interface TestUser {
  userId: string;
  email: string;
  /** A session token and an "sd-main" token, fresh for about a minute. */
  sessionToken: string;
  sdMainToken: string;
  jazzAccountId: string;
  /** The user's own sync account, on a node of its own. */
  account: Awaited<ReturnType<typeof createSyncAccount>>["account"];
  closeSync(): void;
}

/** A sync account made on a node of its own without a connection: the sync server does not know it yet. */
export async function createUnsyncedAccount(name: string) {
  const context = await createJazzContextForNewAccount({
    creationProps: { name },
    peers: [],
    crypto: await WasmCrypto.create(),
    sessionProvider: new MockSessionProvider(),
  });
  let socket: WebSocket | undefined;
  return {
    account: context.account,
    /** Connects the node to the sync server, which then receives the account. */
    async connect(syncUrl: string): Promise<void> {
      const ws = new WebSocket(syncUrl);
      socket = ws;
      await new Promise((resolve, reject) => {
        ws.once("open", resolve);
        ws.once("error", reject);
      });
      const peer = createWebSocketPeer({ id: "sync-server", role: "server", websocket: ws as never, expectPings: false });
      context.account.$jazz.localNode.syncManager.addPeer(peer);
    },
    close: () => {
      context.done();
      socket?.close();
    },
  };
}

/**
 * Signs a user up through clerk-js and gives it a sync account recorded in its unsafe metadata (a new one
 * on the sync server unless one is given; with `recordAccount` false nothing is recorded).
 */
export async function signUpUser(
  stack: Stack,
  email: string,
  opts: { sync?: { account: TestUser["account"]; close(): void }; recordAccount?: boolean } = {},
): Promise<TestUser> {
  const sync = opts.sync ?? (await createSyncAccount(stack.sync.url, email));
  const n = await loadNativeClerk(stack.auth.publishableKey, stack.auth.host);
  try {
    const signUp = await n.clerk.client.signUp.create({ legalAccepted: true, emailAddress: email });
    await signUp.prepareEmailAddressVerification({ strategy: "email_code" });
    const done = await n.clerk.client.signUp.attemptEmailAddressVerification({ code: latestCode(stack.auth, email) });
    await n.clerk.setActive({ session: done.createdSessionId });
    if (opts.recordAccount !== false) await n.clerk.user.update({ unsafeMetadata: { jazzAccountID: sync.account.$jazz.id } });
    return {
      userId: n.clerk.user.id,
      email,
      sessionToken: await n.clerk.session.getToken(),
      sdMainToken: await n.clerk.session.getToken({ template: "sd-main" }),
      jazzAccountId: sync.account.$jazz.id,
      account: sync.account,
      closeSync: sync.close,
    };
  } finally {
    n.restore();
  }
}

import type { AuthServer } from "../../src/auth/server.ts";
import { startBackend, type BackendServer } from "../../src/backend/server.ts";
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

/** Sync server (in memory), authentication stand-in and back end on free ports. */
export async function startStack(fetchLimits?: FetchLimits): Promise<Stack> {
  const s = testSecrets();
  const sync = await startSyncServer({ port: 0, dbPath: ":memory:" });
  const auth = await startTestAuth();
  const backend = await startBackend({
    port: 0,
    authUrl: auth.url,
    secretKey: s.authSecretKey,
    jwtKey: s.sessionPublicKeyPem,
    syncUrl: sync.url,
    dataDir: null,
    fetchLimits,
  });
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

/** Signs a user up through clerk-js and gives it a sync account recorded in its unsafe metadata. */
export async function signUpUser(stack: Stack, email: string): Promise<TestUser> {
  const sync = await createSyncAccount(stack.sync.url, email);
  const n = await loadNativeClerk(stack.auth.publishableKey, stack.auth.host);
  try {
    const signUp = await n.clerk.client.signUp.create({ legalAccepted: true, emailAddress: email });
    await signUp.prepareEmailAddressVerification({ strategy: "email_code" });
    const done = await n.clerk.client.signUp.attemptEmailAddressVerification({ code: latestCode(stack.auth, email) });
    await n.clerk.setActive({ session: done.createdSessionId });
    await n.clerk.user.update({ unsafeMetadata: { jazzAccountID: sync.account.$jazz.id } });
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

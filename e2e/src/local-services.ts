// The local services started in-process on their fixed ports with a fresh data folder, for a suite that
// runs without the runner's shared services.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { after, before } from "node:test";
import { repoRoot, servicesMode } from "./config.ts";

/** How long a suite waits while other suites hold the fixed ports: several may queue ahead of it. */
const PORT_WAIT_MS = 1_800_000;

/**
 * Call inside `describe`, before the suite's program starts: the local services on a fresh data folder for
 * the suite (unless the runner shares its own), stopped after it.
 */
export function withLocalServices(label: string): void {
  let stop: (() => Promise<void>) | undefined;
  let dataDir = "";
  before(async () => {
    if (servicesMode !== "none") return;
    dataDir = fs.mkdtempSync(path.join(repoRoot, `.e2e-data-${label}-`));
    stop = await startLocalServices(dataDir);
  });
  after(async () => {
    await stop?.();
    if (dataDir) fs.rmSync(dataDir, { recursive: true, force: true });
  });
}

/**
 * Starts sync (in memory), auth and back end; resolves to the function that stops them. Suites run in
 * parallel and share the fixed ports, so while another suite holds them this waits.
 */
export async function startLocalServices(dataDir: string): Promise<() => Promise<void>> {
  return (await startLocalServicesWithSync(dataDir, ":memory:")).stop;
}

/** The running local services, with a sync server that may be stopped and started again on its port. */
export interface LocalServices {
  stop(): Promise<void>;
  stopSync(): Promise<void>;
  startSync(): Promise<void>;
  /**
   * Starts the authentication service again on a data folder of its own, empty: it no longer knows any client,
   * session or user, as after its data was lost (every program's session has ended there, unknown to it).
   */
  restartAuthAnew(): Promise<void>;
}

export interface SyncPlacement {
  /** The sync server runs in a child process of its own (its memory and work apart from the caller's). */
  ownProcess?: boolean;
}

/**
 * Starts the local services as `startLocalServices` does, with the sync server's store at `syncDbPath`
 * (":memory:" for none), so that a suite can take the sync server away and bring it back with its data.
 */
export async function startLocalServicesWithSync(
  dataDir: string,
  syncDbPath: string,
  placement: SyncPlacement = {},
): Promise<LocalServices> {
  const deadline = Date.now() + PORT_WAIT_MS;
  const releaseLock = await whilePortTaken(holdPortsLock, deadline);
  try {
    // Another program (a development run of the services) may still hold the ports.
    const services = await whilePortTaken(() => startOnce(dataDir, syncDbPath, placement), deadline);
    return {
      ...services,
      stop: async () => {
        await services.stop();
        await releaseLock();
      },
    };
  } catch (error) {
    await releaseLock();
    throw error;
  }
}

/**
 * The suites of one run share the services' fixed ports: a suite holds this port for as long as it owns them,
 * so that no other suite starts anything on them meanwhile, also not while a suite has taken its sync server
 * away. The system lets it go with the process, should a suite end without stopping its services.
 */
const PORTS_LOCK_PORT = 4299;

async function holdPortsLock(): Promise<() => Promise<void>> {
  const { closeServer, listen } = await import("../../services/src/http-util.ts");
  const server = http.createServer((req) => req.socket.destroy());
  await listen(server, PORTS_LOCK_PORT);
  return () => closeServer(server);
}

/** Runs `start` again every second while it fails on a taken port, until the deadline. */
async function whilePortTaken<T>(start: () => Promise<T>, deadline: number): Promise<T> {
  for (;;) {
    try {
      return await start();
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== "EADDRINUSE" || Date.now() > deadline) throw error;
      await new Promise((resolve) => setTimeout(resolve, 1_000));
    }
  }
}

async function startOnce(dataDir: string, syncDbPath: string, placement: SyncPlacement): Promise<LocalServices> {
  // Before the back end and the shared model load: the origin of object identifiers the page is built with.
  await import("../../services/src/notes-origin-setting.ts");
  const { loadDevSecrets, trustDevCa } = await import("../../services/src/secrets.ts");
  const { startSyncServer: startInProcess } = await import("../../services/src/sync-server.ts");
  const { startSyncServerProcess } = await import("../../services/src/sync-process.ts");
  const startSyncServer = placement.ownProcess ? startSyncServerProcess : startInProcess;
  const { startAuthServer } = await import("../../services/src/auth/server.ts");
  const { startBackend } = await import("../../services/src/backend/server.ts");
  const secrets = loadDevSecrets();
  // The back end calls the authentication stand-in over HTTPS with the development certificate.
  trustDevCa(secrets);
  // A start that fails part-way stops what it had started, so the ports are free for the next try.
  const started: Array<{ stop(): Promise<void> }> = [];
  const stopAll = async () => {
    for (const service of started.reverse()) await service.stop();
  };
  // The sync server of the moment, or undefined while a suite has taken it away.
  let sync: Awaited<ReturnType<typeof startSyncServer>> | undefined;
  const stopSync = async () => {
    const running = sync;
    sync = undefined;
    await running?.stop();
  };
  let auth: Awaited<ReturnType<typeof startAuthServer>> | undefined;
  let authRuns = 0;
  let settleInvitations: ((userId: string) => Promise<void>) | null = null;
  const startAuth = async () => {
    const server = await startAuthServer({
      port: 4201,
      dataDir: path.join(dataDir, authRuns++ === 0 ? "auth" : `auth-${authRuns}`),
      tls: { cert: secrets.serverCertPem, key: secrets.serverKeyPem },
      sessionPrivateKeyPem: secrets.sessionPrivateKeyPem,
      sessionPublicKeyPem: secrets.sessionPublicKeyPem,
      secretKey: secrets.authSecretKey,
    });
    server.onUserCreated(settleInvitations);
    auth = server;
    return server;
  };
  const stopAuth = async () => {
    const running = auth;
    auth = undefined;
    await running?.stop();
  };
  try {
    sync = await startSyncServer({ port: 4200, dbPath: syncDbPath });
    const syncUrl = sync.url;
    started.push({ stop: stopSync });
    const { url: authUrl } = await startAuth();
    started.push({ stop: stopAuth });
    const backend = await startBackend({
      port: 4202,
      authUrl,
      secretKey: secrets.authSecretKey,
      jwtKey: secrets.sessionPublicKeyPem,
      syncUrl,
      dataDir: null,
      // Suites describe links to page servers of their own on this machine.
      describeLoopback: true,
    });
    started.push(backend);
    // As the authentication service's webhook would: a new user gets the invitations its address was sent.
    settleInvitations = (userId) => backend.settleInvitations(userId);
    auth?.onUserCreated(settleInvitations);
  } catch (error) {
    await stopAll();
    throw error;
  }
  return {
    stop: stopAll,
    stopSync,
    startSync: async () => {
      sync ??= await startSyncServer({ port: 4200, dbPath: syncDbPath });
    },
    restartAuthAnew: async () => {
      await stopAuth();
      await startAuth();
    },
  };
}

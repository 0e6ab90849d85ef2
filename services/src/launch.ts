// Starts every local stand-in on loopback, waits for their health checks, and stops them together.
import "./notes-origin-setting.ts";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { startAuthServer, type AuthServer } from "./auth/server.ts";
import { startBackend, type BackendServer } from "./backend/server.ts";
import { startWebApp } from "./collectors/analytics.ts";
import { startCrashCollector } from "./collectors/crash-reports.ts";
import { startFaviconServer } from "./collectors/favicons.ts";
import { DEFAULT_DATA_DIR, portsFromEnv, webDevSentryKey, type Ports } from "./config.ts";
import { describeTakenPorts, takenPorts } from "./port-holders.ts";
import { loadDevSecrets, trustDevCa } from "./secrets.ts";
import { startSyncServer } from "./sync-server.ts";
import { startUpdatesServer, type UpdatesServer } from "./updates.ts";

export interface StartOptions {
  /** The services' state; default .data/services (persistent). */
  dataDir?: string;
  /** Ports; 0 picks a free one. Missing entries take the defaults (or their variables). */
  ports?: Partial<Ports>;
  secretsDir?: string;
  /** Keep the sync server's storage in memory instead of SQLite in the data folder. */
  syncInMemory?: boolean;
  /** Where progress lines go; default standard output. */
  log?: (line: string) => void;
}

export interface ServiceUrls {
  /** The sync peer with its key parameter, as the web UI's JAZZ_HOST names it. */
  jazzHost: string;
  auth: string;
  backend: string;
  updates: string;
  crashReportsDsn: string;
  webApp: string;
  analyticsHost: string;
  favicons: string;
}

export interface RunningServices {
  dataDir: string;
  ports: Ports;
  urls: ServiceUrls;
  publishableKey: string;
  auth: AuthServer;
  backend: BackendServer;
  updates: UpdatesServer;
  stop(): Promise<void>;
}

/** A start that found fixed ports taken; the message says by whom and what to do. */
export class PortsTakenError extends Error {
  override name = "PortsTakenError";
}

async function waitHealthy(name: string, url: string, timeoutMs = 15_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  while (Date.now() < deadline) {
    try {
      const res = await fetch(url);
      if (res.ok) return;
      lastError = new Error(`status ${res.status}`);
    } catch (err) {
      lastError = err;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${name} did not become healthy at ${url}: ${String(lastError)}`);
}

/** Starts all services; on any failure the ones already started are stopped again. */
export async function startServices(opts: StartOptions = {}): Promise<RunningServices> {
  const log = opts.log ?? ((line: string) => console.log(line));
  const dataDir = resolve(opts.dataDir ?? DEFAULT_DATA_DIR);
  mkdirSync(dataDir, { recursive: true, mode: 0o700 });
  const requested = { ...portsFromEnv(), ...opts.ports };
  const taken = await takenPorts(requested);
  if (taken.length > 0) throw new PortsTakenError(describeTakenPorts(taken));
  const secrets = loadDevSecrets(opts.secretsDir);
  trustDevCa(secrets);
  const tls = { cert: secrets.serverCertPem, key: secrets.serverKeyPem };

  const stops: Array<() => Promise<void>> = [];
  const stopAll = async () => {
    while (stops.length) await stops.pop()!().catch((err) => log(`services: stop failed: ${String(err)}`));
  };
  try {
    const sync = await startSyncServer({ port: requested.sync, dbPath: opts.syncInMemory ? ":memory:" : join(dataDir, "sync.sqlite") });
    stops.push(() => sync.stop());
    const auth = await startAuthServer({
      port: requested.auth,
      dataDir: join(dataDir, "auth"),
      tls,
      sessionPrivateKeyPem: secrets.sessionPrivateKeyPem,
      sessionPublicKeyPem: secrets.sessionPublicKeyPem,
      secretKey: secrets.authSecretKey,
    });
    stops.push(() => auth.stop());
    const backend = await startBackend({
      port: requested.backend,
      authUrl: auth.url,
      secretKey: secrets.authSecretKey,
      jwtKey: secrets.sessionPublicKeyPem,
      syncUrl: sync.url,
      dataDir: join(dataDir, "backend"),
      // Only the end-to-end harness sets it, for the page servers its suites start on this machine.
      describeLoopback: process.env.SUNDEW_DESCRIBE_LOOPBACK === "1",
    });
    stops.push(() => backend.stop());
    // As the authentication service's webhook would: a new user gets the invitations its address was sent.
    auth.onUserCreated((userId) => backend.settleInvitations(userId));
    const updates = await startUpdatesServer({
      port: requested.updates,
      dataDir,
      tls,
      minisignPrivateKeyPem: secrets.minisignPrivateKeyPem,
      minisignPublicKey: secrets.minisignPublicKey,
      releaseSecret: secrets.authSecretKey,
    });
    stops.push(() => updates.stop());
    const webDevKey = webDevSentryKey();
    const crash = await startCrashCollector({
      port: requested.crashReports,
      dataDir,
      publicKey: secrets.sentryKey,
      extraKeys: webDevKey ? [webDevKey] : [],
    });
    stops.push(() => crash.stop());
    const webApp = await startWebApp({ port: requested.webApp, dataDir });
    stops.push(() => webApp.stop());
    const favicons = await startFaviconServer({ port: requested.favicons });
    stops.push(() => favicons.stop());

    const health: Array<[string, string]> = [
      ["sync", `http://127.0.0.1:${sync.port}/health`],
      ["auth", `${auth.url}/health`],
      ["backend", `${backend.url}/health`],
      ["updates", `${updates.url}/health`],
      ["crash reports", `http://127.0.0.1:${crash.port}/health`],
      ["web app", `${webApp.url}/health`],
      ["favicons", `${favicons.url}/health`],
    ];
    await Promise.all(health.map(([name, url]) => waitHealthy(name, url)));

    const unsubscribe = auth.mailbox.onMessage((m) => log(`mailbox: ${m.to} code ${m.code}`));
    stops.unshift(async () => unsubscribe());

    const ports: Ports = {
      sync: sync.port,
      auth: auth.port,
      backend: backend.port,
      updates: updates.port,
      crashReports: crash.port,
      webApp: webApp.port,
      favicons: favicons.port,
    };
    const urls: ServiceUrls = {
      jazzHost: `${sync.url}/?key=dev@sundew.local`,
      auth: auth.url,
      backend: backend.url,
      updates: `${updates.url}/api/update`,
      crashReportsDsn: crash.dsn,
      webApp: webApp.url,
      analyticsHost: webApp.analyticsHost,
      favicons: favicons.url,
    };
    log(`services: data folder ${dataDir}`);
    log(`  sync           ${urls.jazzHost}`);
    log(`  auth           ${urls.auth} (publishable key ${auth.publishableKey}; mailbox ${auth.url}/dev/mailbox)`);
    log(`  back end       ${urls.backend} (tRPC ${urls.backend}/trpc)`);
    log(`  updates        ${urls.updates}`);
    log(`  crash reports  ${urls.crashReportsDsn} -> ${crash.file}`);
    log(`  web app        ${urls.webApp} (analytics ${urls.analyticsHost} -> ${webApp.file})`);
    log(`  favicons       ${urls.favicons}/s2/favicons`);

    let stopped: Promise<void> | null = null;
    return {
      dataDir,
      ports,
      urls,
      publishableKey: auth.publishableKey,
      auth,
      backend,
      updates,
      stop: () => (stopped ??= stopAll()),
    };
  } catch (err) {
    await stopAll();
    throw err;
  }
}

async function main(): Promise<void> {
  const services = await startServices({ dataDir: process.env.SUNDEW_DATA_DIR || undefined });
  const readyFile = process.env.SUNDEW_READY_FILE;
  if (readyFile) writeFileSync(readyFile, JSON.stringify({ ports: services.ports, urls: services.urls, publishableKey: services.publishableKey }));
  console.log("services: ready (Ctrl-C stops them)");
  const shutdown = (signal: string) => {
    console.log(`services: ${signal}, stopping`);
    services
      .stop()
      .then(() => {
        if (readyFile) rmSync(readyFile, { force: true });
        process.exit(0);
      })
      .catch((err) => {
        console.error("services: stop failed", err);
        process.exit(1);
      });
  };
  process.once("SIGINT", () => shutdown("SIGINT"));
  process.once("SIGTERM", () => shutdown("SIGTERM"));
  // The script that started the services may end without a word (killed outright): then stop too.
  const parent = Number(process.env.SUNDEW_STOP_WITH);
  if (Number.isInteger(parent) && parent > 0) {
    const watch = setInterval(() => {
      if (processRuns(parent)) return;
      clearInterval(watch);
      shutdown(`process ${parent} that started them ended`);
    }, 500);
    watch.unref();
  }
}

function processRuns(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch (err) {
    return (err as NodeJS.ErrnoException).code === "EPERM";
  }
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  main().catch((err) => {
    if (err instanceof PortsTakenError) console.error(err.message);
    else console.error("services: failed to start:", err);
    process.exit(1);
  });
}

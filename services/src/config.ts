import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const REPO_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

/** The fixed default ports of the local services; each can be overridden by its variable. */
export const DEFAULT_PORTS = {
  sync: 4200,
  auth: 4201,
  backend: 4202,
  updates: 4203,
  crashReports: 4204,
  webApp: 4205,
  favicons: 4206,
} as const;

export type ServiceName = keyof typeof DEFAULT_PORTS;
export type Ports = Record<ServiceName, number>;

export const PORT_VARIABLES: Record<ServiceName, string> = {
  sync: "SUNDEW_SYNC_PORT",
  auth: "SUNDEW_AUTH_PORT",
  backend: "SUNDEW_BACKEND_PORT",
  updates: "SUNDEW_UPDATES_PORT",
  crashReports: "SUNDEW_CRASH_REPORTS_PORT",
  webApp: "SUNDEW_WEB_APP_PORT",
  favicons: "SUNDEW_FAVICONS_PORT",
};

export const DEFAULT_DATA_DIR = join(REPO_ROOT, ".data/services");

/** Ports from the environment, the defaults elsewhere; a malformed value is an error. */
export function portsFromEnv(env: NodeJS.ProcessEnv = process.env): Ports {
  const ports = { ...DEFAULT_PORTS } as Ports;
  for (const name of Object.keys(DEFAULT_PORTS) as ServiceName[]) {
    const raw = env[PORT_VARIABLES[name]];
    if (raw === undefined || raw === "") continue;
    const port = Number(raw);
    if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`${PORT_VARIABLES[name]} must be a port number, not ${JSON.stringify(raw)}`);
    ports[name] = port;
  }
  return ports;
}

/** The crash-report key the web UI's dev build was configured with, if its settings file names one. */
export function webDevSentryKey(): string | null {
  try {
    const config = JSON.parse(readFileSync(join(REPO_ROOT, "config/web.dev.json"), "utf8")) as { SENTRY_DSN?: string };
    return config.SENTRY_DSN ? new URL(config.SENTRY_DSN).username || null : null;
  } catch {
    return null;
  }
}

/**
 * The origin of object identifiers from the web UI's dev settings, the one place both sides read it: the page
 * has it folded into its build, the back end takes it into its environment before the shared model loads.
 */
export function webDevNotesOrigin(): string {
  const config = JSON.parse(readFileSync(join(REPO_ROOT, "config/web.dev.json"), "utf8")) as { NOTES_WEB_ORIGIN?: unknown };
  if (typeof config.NOTES_WEB_ORIGIN !== "string" || config.NOTES_WEB_ORIGIN === "") throw new Error("config/web.dev.json lacks NOTES_WEB_ORIGIN");
  return config.NOTES_WEB_ORIGIN;
}

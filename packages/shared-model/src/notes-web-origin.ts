import { logger } from "./logger.ts";

const DEFAULT_NOTES_WEB_ORIGIN = "https://app.sundew.invalid";

/** An HTTPS origin: scheme, "://" and host (with an optional port), nothing after it. */
function isHttpsOrigin(value: string): boolean {
  if (!URL.canParse(value)) return false;
  const url = new URL(value);
  return url.protocol === "https:" && url.origin === value;
}

/** The setting from the bundler (`import.meta.env`) or, on Node, the process environment. */
function configuredOrigin(): string | undefined {
  const bundled = (import.meta as { env?: Record<string, unknown> }).env?.NOTES_WEB_ORIGIN;
  if (typeof bundled === "string" && bundled !== "") return bundled;
  const processEnv = (globalThis as { process?: { env?: Record<string, string | undefined> } }).process?.env;
  return processEnv?.NOTES_WEB_ORIGIN || undefined;
}

function resolveNotesWebOrigin(): string {
  const configured = configuredOrigin();
  if (configured === undefined) return DEFAULT_NOTES_WEB_ORIGIN;
  if (isHttpsOrigin(configured)) return configured;
  logger().warn("Invalid NOTES_WEB_ORIGIN setting, using the default", {
    value: configured,
    fallback: DEFAULT_NOTES_WEB_ORIGIN,
  });
  return DEFAULT_NOTES_WEB_ORIGIN;
}

/** The origin of the notes web application under which canonical object identifiers are formed. */
export const NOTES_WEB_ORIGIN: string = resolveNotesWebOrigin();

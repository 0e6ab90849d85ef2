import { logger as syncLogger } from "cojson";
import { logger } from "@/logger";

/**
 * What the sync engine's WebAssembly objects throw on every call once an earlier call on them trapped
 * part-way: from then on the engine can neither load nor store, so the page would wait forever
 * ("Loading workspace...").
 */
const POISONED_OBJECT = "recursive use of an object detected which would lead to unsafe aliasing in rust";

/** Where the last automatic reload is remembered, so a fault that comes back at once does not loop. */
export const LAST_RELOAD_KEY = "sundew:sync-engine-reload";
/** A second fault within this time of an automatic reload leaves the page as it is. */
export const RELOAD_GUARD_MS = 60_000;

/**
 * Whether `error` means the sync engine's WebAssembly state broke: a trap inside it, or a call after one.
 * The engine is the only WebAssembly the page runs, so any trap is its own.
 */
export function isSyncEngineFault(error: unknown): boolean {
  if (typeof WebAssembly !== "undefined" && error instanceof WebAssembly.RuntimeError) return true;
  return error instanceof Error && error.message.includes(POISONED_OBJECT);
}

/** The error a sync engine log entry carries, under the key the engine uses for it. */
function errorOf(attributes: unknown): unknown {
  if (typeof attributes !== "object" || attributes === null) return undefined;
  return (attributes as { err?: unknown; error?: unknown }).err ?? (attributes as { error?: unknown }).error;
}

export interface SyncEngineWatch {
  /** The page: its error and unhandled-rejection events are watched. */
  target: Pick<Window, "addEventListener">;
  /** Remembers the last automatic reload across it. */
  storage: Pick<Storage, "getItem" | "setItem">;
  reload(): void;
  now(): number;
  /** The sync engine's logger, whose error entries carry the errors it caught itself. */
  engineLogger: { logSystem: { error(message: string, attributes?: unknown): void } };
}

const pageWatch = (): SyncEngineWatch => ({
  target: window,
  storage: sessionStorage,
  reload: () => window.location.reload(),
  now: Date.now,
  engineLogger: syncLogger as unknown as SyncEngineWatch["engineLogger"],
});

/**
 * Reloads the page once when the sync engine's WebAssembly state breaks (WebKit has been seen to trap
 * inside it while a workspace loads from the local store): a fresh page starts a fresh engine on the same
 * stored data. A fault again within a minute of such a reload is only logged.
 */
export function watchSyncEngine(watch: SyncEngineWatch = pageWatch()): void {
  let reloading = false;
  const onFault = (error: unknown) => {
    if (reloading || !isSyncEngineFault(error)) return;
    const last = Number(watch.storage.getItem(LAST_RELOAD_KEY) ?? "");
    if (Number.isFinite(last) && last > 0 && watch.now() - last < RELOAD_GUARD_MS) {
      logger().error("The sync engine broke again after reloading; not reloading again", { error });
      return;
    }
    reloading = true;
    logger().error("The sync engine broke; reloading the page", { error });
    watch.storage.setItem(LAST_RELOAD_KEY, String(watch.now()));
    watch.reload();
  };

  const system = watch.engineLogger.logSystem;
  const error = system.error.bind(system);
  system.error = (message, attributes) => {
    error(message, attributes);
    onFault(errorOf(attributes));
  };
  watch.target.addEventListener("unhandledrejection", (event) => onFault((event as PromiseRejectionEvent).reason));
  watch.target.addEventListener("error", (event) => onFault((event as ErrorEvent).error));
}

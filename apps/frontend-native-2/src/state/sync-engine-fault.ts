import { logger as syncLogger } from "cojson";
import { logger } from "@/logger";

/**
 * What the sync engine's WebAssembly objects throw on every call once an earlier call on them trapped
 * part-way: from then on the engine can neither load nor store, so the page would wait forever
 * ("Loading workspace...").
 */
const POISONED_OBJECT = "recursive use of an object detected which would lead to unsafe aliasing in rust";

/**
 * What the engine's panic hook throws (from a microtask) when the library panics inside a call; the call
 * itself then ends in a trap.
 */
const PANIC_PREFIX = "Wasm panic: ";

/** Where the last automatic reload is remembered, so a fault that comes back at once does not loop. */
export const LAST_RELOAD_KEY = "sundew:sync-engine-reload";
/** The fault the last automatic reload was for (its kind, message and stack), read after the reload. */
export const LAST_FAULT_KEY = "sundew:sync-engine-fault";
/** How much of a fault's stack is kept. */
const FAULT_TEXT_LIMIT = 4000;
/** A second fault within this time of an automatic reload leaves the page as it is. */
export const RELOAD_GUARD_MS = 60_000;

/** Whether a stack passes through WebAssembly code (JavaScriptCore: "wasm-function[12]", V8: "wasm://"). */
const throughWebAssembly = (stack: unknown) => typeof stack === "string" && /wasm-function\[|wasm:\/\//.test(stack);

/**
 * Whether `error` means the sync engine's WebAssembly state broke: a trap inside it, a panic of the library
 * inside it, a script stack exhausted while one of its calls ran (the error unwinds through the call without
 * releasing the object the call held, so every later call on that object fails), or a call after one.
 * The engine is the only WebAssembly the page runs, so any trap is its own. Errors the engine returns as
 * values (a bad signature, a missing key) are ordinary errors, even though they are made inside it.
 */
export function isSyncEngineFault(error: unknown): boolean {
  if (typeof WebAssembly !== "undefined" && error instanceof WebAssembly.RuntimeError) return true;
  if (!(error instanceof Error)) return false;
  if (error.message.includes(POISONED_OBJECT) || error.message.startsWith(PANIC_PREFIX)) return true;
  return error instanceof RangeError && throughWebAssembly(error.stack);
}

/** A fault as kept across the reload: its kind and message, then its stack, bounded. */
export function describeFault(error: unknown): string {
  if (!(error instanceof Error)) return String(error).slice(0, FAULT_TEXT_LIMIT);
  return `${error.name}: ${error.message}\n${error.stack ?? ""}`.slice(0, FAULT_TEXT_LIMIT);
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
  const reloadedLately = () => {
    const last = Number(watch.storage.getItem(LAST_RELOAD_KEY) ?? "");
    return Number.isFinite(last) && last > 0 && watch.now() - last < RELOAD_GUARD_MS;
  };
  // This page is the automatic reload: say what it was for, where crash reports see it.
  if (reloadedLately()) logger().error("The sync engine had broken before this reload", { fault: watch.storage.getItem(LAST_FAULT_KEY) });
  let reloading = false;
  const onFault = (error: unknown) => {
    if (reloading || !isSyncEngineFault(error)) return;
    const fault = describeFault(error);
    if (reloadedLately()) {
      logger().error("The sync engine broke again after reloading; not reloading again", { error, fault });
      return;
    }
    reloading = true;
    logger().error("The sync engine broke; reloading the page", { error, fault });
    watch.storage.setItem(LAST_RELOAD_KEY, String(watch.now()));
    watch.storage.setItem(LAST_FAULT_KEY, fault);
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

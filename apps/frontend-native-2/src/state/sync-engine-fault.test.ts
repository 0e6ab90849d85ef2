import { describe, expect, it, vi } from "vitest";
import { isSyncEngineFault, LAST_RELOAD_KEY, RELOAD_GUARD_MS, watchSyncEngine } from "@/state/sync-engine-fault";

const poisoned = () => new Error("recursive use of an object detected which would lead to unsafe aliasing in rust");
const trap = () => new WebAssembly.RuntimeError("Out of bounds memory access");

/** A page, its session storage and the engine's logger, all in memory. */
function page(now = 1_000_000) {
  const target = new EventTarget();
  const stored = new Map<string, string>();
  const logged: unknown[][] = [];
  const watch = {
    target,
    storage: { getItem: (k: string) => stored.get(k) ?? null, setItem: (k: string, v: string) => void stored.set(k, v) },
    reload: vi.fn(),
    now: () => now,
    engineLogger: { logSystem: { error: (...args: unknown[]) => void logged.push(args) } },
  };
  watchSyncEngine(watch);
  const engineError = (message: string, attributes?: unknown) => watch.engineLogger.logSystem.error(message, attributes);
  const reject = (reason: unknown) => target.dispatchEvent(Object.assign(new Event("unhandledrejection"), { reason }));
  const throwError = (error: unknown) => target.dispatchEvent(Object.assign(new Event("error"), { error }));
  return { watch, stored, logged, engineError, reject, throwError };
}

describe("isSyncEngineFault", () => {
  it.each([
    ["a WebAssembly trap", trap(), true],
    ["a call on an object a trap left borrowed", poisoned(), true],
    ["an ordinary error", new Error("Failed to fetch"), false],
    ["a message alone", "recursive use of an object", false],
    ["nothing", undefined, false],
  ])("%s: %s", (_name, error, expected) => {
    expect(isSyncEngineFault(error)).toBe(expected);
  });
});

describe("watchSyncEngine", () => {
  it("reloads once when the engine logs a trap it caught, and still logs the entry", () => {
    const p = page();
    const attributes = { id: "co_z1", err: trap(), errorType: "InvalidSignature" };
    p.engineError("Failed to add transactions from storage", attributes);
    expect(p.logged).toEqual([["Failed to add transactions from storage", attributes]]);
    expect(p.watch.reload).toHaveBeenCalledTimes(1);
    expect(p.stored.get(LAST_RELOAD_KEY)).toBe("1000000");

    // What follows the trap on the same page does not reload again.
    p.reject(poisoned());
    p.engineError("Error in listener for coValue", { err: poisoned() });
    expect(p.watch.reload).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["an unhandled rejection", (p: ReturnType<typeof page>) => p.reject(poisoned())],
    ["an uncaught error", (p: ReturnType<typeof page>) => p.throwError(trap())],
  ])("reloads on %s from the engine", (_name, fault) => {
    const p = page();
    fault(p);
    expect(p.watch.reload).toHaveBeenCalledTimes(1);
  });

  it("leaves other errors alone", () => {
    const p = page();
    p.engineError("Failed to load knownState from storage", { err: new Error("quota") });
    p.engineError("Unexpected message", "not an object");
    p.reject(new TypeError("Load failed"));
    p.throwError(undefined);
    expect(p.watch.reload).not.toHaveBeenCalled();
  });

  it("does not reload again within a minute of an automatic reload, and does after it", () => {
    const soon = page(5_000_000);
    soon.stored.set(LAST_RELOAD_KEY, String(5_000_000 - RELOAD_GUARD_MS + 1));
    soon.reject(poisoned());
    expect(soon.watch.reload).not.toHaveBeenCalled();

    const later = page(5_000_000);
    later.stored.set(LAST_RELOAD_KEY, String(5_000_000 - RELOAD_GUARD_MS));
    later.reject(poisoned());
    expect(later.watch.reload).toHaveBeenCalledTimes(1);
  });
});

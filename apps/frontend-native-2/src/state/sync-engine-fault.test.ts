import { beforeEach, describe, expect, it, vi } from "vitest";

const log = vi.hoisted(() => ({ error: vi.fn(), warn: vi.fn(), info: vi.fn(), debug: vi.fn() }));
vi.mock("@/logger", () => ({ logger: () => log }));

const { isSyncEngineFault, LAST_FAULT_KEY, LAST_RELOAD_KEY, RELOAD_GUARD_MS, watchSyncEngine } = await import("@/state/sync-engine-fault");

const poisoned = () => new Error("recursive use of an object detected which would lead to unsafe aliasing in rust");
const trap = () => new WebAssembly.RuntimeError("Out of bounds memory access");
/** An error with the given stack, as an engine of the page would report it. */
const withStack = <E extends Error>(error: E, stack: string): E => Object.assign(error, { stack });
// Frames of a call into the engine, as JavaScriptCore and V8 print them.
const JSC_ENGINE_FRAMES = "@app://localhost/assets/index.js:9865:37\n467@<?>:wasm-function[467]\n496@<?>:wasm-function[496]\ngetKnownState@app://localhost/assets/index.js:9351:48";
const V8_ENGINE_FRAMES = "RangeError: Maximum call stack size exceeded\n    at wasm://wasm/0012a3b6:wasm-function[467]:0x3f2a1\n    at SessionMap.getKnownState (index.js:9351:48)";
const SCRIPT_FRAMES = "deep@app://localhost/assets/index.js:10:5\ndeep@app://localhost/assets/index.js:10:5";

/** A page, its session storage (holding `kept` when it starts) and the engine's logger, all in memory. */
function page(now = 1_000_000, kept: Record<string, string> = {}) {
  const target = new EventTarget();
  const stored = new Map<string, string>(Object.entries(kept));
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
    ["a panic of the library inside a call", new Error("Wasm panic: index out of bounds: the len is 3 but the index is 7"), true],
    ["a script stack exhausted during a call (JavaScriptCore)", withStack(new RangeError("Maximum call stack size exceeded."), JSC_ENGINE_FRAMES), true],
    ["a script stack exhausted during a call (V8)", withStack(new RangeError("Maximum call stack size exceeded"), V8_ENGINE_FRAMES), true],
    ["a script stack exhausted outside the engine", withStack(new RangeError("Maximum call stack size exceeded."), SCRIPT_FRAMES), false],
    ["an error the engine returned as a value", withStack(new Error("Signature verification failed"), JSC_ENGINE_FRAMES), false],
    ["an ordinary error", new Error("Failed to fetch"), false],
    ["a message alone", "recursive use of an object", false],
    ["nothing", undefined, false],
  ])("%s: %s", (_name, error, expected) => {
    expect(isSyncEngineFault(error)).toBe(expected);
  });
});

describe("watchSyncEngine", () => {
  beforeEach(() => log.error.mockClear());

  it("reloads once when the engine logs a trap it caught, and still logs the entry", () => {
    const p = page();
    const attributes = { id: "co_z1", err: trap(), errorType: "InvalidSignature" };
    p.engineError("Failed to add transactions from storage", attributes);
    expect(p.logged).toEqual([["Failed to add transactions from storage", attributes]]);
    expect(p.watch.reload).toHaveBeenCalledTimes(1);
    expect(p.stored.get(LAST_RELOAD_KEY)).toBe("1000000");
    // The fault is kept for the page after the reload: its kind, message and stack.
    expect(p.stored.get(LAST_FAULT_KEY)).toMatch(/^RuntimeError: Out of bounds memory access\n.*sync-engine-fault\.test\.ts/s);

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

  it("the page an automatic reload made says what the reload was for; a later page does not", () => {
    const fault = "RangeError: Maximum call stack size exceeded.\n467@<?>:wasm-function[467]";
    page(5_000_000, { [LAST_RELOAD_KEY]: String(5_000_000 - 2_000), [LAST_FAULT_KEY]: fault });
    expect(log.error).toHaveBeenCalledWith("The sync engine had broken before this reload", { fault });

    log.error.mockClear();
    page(5_000_000, { [LAST_RELOAD_KEY]: String(5_000_000 - RELOAD_GUARD_MS), [LAST_FAULT_KEY]: fault });
    expect(log.error).not.toHaveBeenCalled();
  });

  it("keeps a fault's stack bounded", () => {
    const p = page();
    p.reject(withStack(poisoned(), `Error: poisoned\n${"frame@app://localhost/assets/index.js:1:1\n".repeat(10_000)}`));
    expect(p.stored.get(LAST_FAULT_KEY)!.length).toBeLessThanOrEqual(4000);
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

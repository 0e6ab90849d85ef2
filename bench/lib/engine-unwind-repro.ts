// The reproduction that bench/engine-unwind.ts runs, in Node or in JavaScriptCore: no Node facilities here.
import { LocalNode } from "cojson";
import { WasmCrypto } from "cojson/crypto/WasmCrypto";

const ATTEMPTS = 20_000;

/** What a write threw, and whether it ran out of stack inside the engine (its stack passes through WebAssembly). */
function outcome(error: unknown): string {
  const inside = error instanceof RangeError && /wasm-function\[|wasm:\/\//.test(error.stack ?? "");
  return `${String(error).slice(0, 100)}${inside ? " (inside the engine's call)" : ""}`;
}

/** Makes one write at every depth near the end of the stack, then one on a shallow stack; logs what they threw. */
export async function reproduce(crypto: WasmCrypto, log: (line: string) => void): Promise<void> {
  const { node } = await LocalNode.withNewlyCreatedAccount({ creationProps: { name: "Ada" }, crypto });
  const map = node.createGroup().createMap();
  // Filled without calls: near the end of the stack even a call to count could run out of it.
  const thrown: unknown[] = new Array(ATTEMPTS).fill(null);
  let writes = 0;
  const nearTheEnd = (): void => {
    try {
      nearTheEnd();
    } catch {
      // The stack ended below; write from here.
    }
    if (writes >= ATTEMPTS) return;
    const attempt = writes++;
    try {
      map.set(`key ${attempt % 50}`, "x".repeat(200));
    } catch (error) {
      thrown[attempt] = error;
    }
  };
  nearTheEnd();
  // What the writes threw, in the order first met (the first is the cause, the rest its aftermath).
  const outcomes = new Map<string, number>();
  for (const error of thrown.slice(0, writes)) {
    const what = error === null ? "written" : outcome(error);
    outcomes.set(what, (outcomes.get(what) ?? 0) + 1);
  }
  for (const [what, times] of outcomes) log(`${String(times).padStart(6)} x ${what}`);
  try {
    map.set("after", "a write on a shallow stack");
    log("a write on a shallow stack afterwards: written");
  } catch (error) {
    log(`a write on a shallow stack afterwards: ${outcome(error)}`);
  }
}

// The smallest reproduction of the sync engine breaking for good: a call into its WebAssembly made when the
// script's stack is nearly used up runs out of stack inside the call. The error unwinds through the engine's
// code without releasing what the call held (the object's borrow, the engine's own stack pointer), so later
// calls on the same object fail ("recursive use of an object detected which would lead to unsafe aliasing in
// rust" in JavaScriptCore) and, once the engine's stack pointer has walked off its memory, every call traps
// ("Out of bounds memory access"). This script makes one write at every depth near the end of the stack, then
// one on a shallow stack, and prints what the writes threw. The same
// happens under JavaScriptCore, the engine of WebKitGTK, as under Node's V8 here.
// Run: npx tsx bench/engine-unwind.ts
import { LocalNode } from "cojson";
import { WasmCrypto } from "cojson/crypto/WasmCrypto";

// Once broken, the engine's own timers and finalizers trap too; they are counted, not fatal.
let laterTraps = 0;
process.on("uncaughtException", () => void (laterTraps += 1));

const crypto = await WasmCrypto.create();
const { node } = await LocalNode.withNewlyCreatedAccount({ creationProps: { name: "Ada" }, crypto });
const map = node.createGroup().createMap();
const ATTEMPTS = 20_000;
// Filled without calls: near the end of the stack even a call to count could run out of it.
const thrown: unknown[] = new Array(ATTEMPTS).fill(null);
/** What a write threw, and whether it ran out of stack inside the engine (its stack passes through WebAssembly). */
const outcome = (error: unknown) => {
  const inside = error instanceof RangeError && /wasm-function\[|wasm:\/\//.test(error.stack ?? "");
  return `${String(error).slice(0, 100)}${inside ? " (inside the engine's call)" : ""}`;
};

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
for (const [what, times] of outcomes) console.log(`${String(times).padStart(6)} x ${what}`);
try {
  map.set("after", "a write on a shallow stack");
  console.log("a write on a shallow stack afterwards: written");
} catch (error) {
  console.log(`a write on a shallow stack afterwards: ${outcome(error)}`);
}
await new Promise((resolve) => setTimeout(resolve, 500));
console.log(`errors from the engine's own timers afterwards: ${laterTraps}`);
process.exit(0);

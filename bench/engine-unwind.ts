// The smallest reproduction of the sync engine breaking for good: a call into its WebAssembly made when the
// script's stack is nearly used up runs out of stack inside the call. The error unwinds through the engine's
// code without releasing what the call held (the object's borrow, the engine's own stack pointer), so later
// calls on the same object fail ("recursive use of an object detected which would lead to unsafe aliasing in
// rust") and, once the engine's stack pointer has walked off its memory, every call traps ("Out of bounds
// memory access"). It makes one write at every depth near the end of the stack, then one on a shallow stack,
// and prints what the writes threw (lib/engine-unwind-repro.ts).
// Runs under Node's V8, or with BENCH_ENGINE=jsc under JavaScriptCore, the engine of WebKitGTK: the script is
// bundled with esbuild (after lib/jsc-prelude.js) and run by a small host built with the system's compiler
// and javascriptcoregtk-4.1 (lib/jsc-host.c).
// Run: npx tsx bench/engine-unwind.ts, or BENCH_ENGINE=jsc npx tsx bench/engine-unwind.ts
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { WasmCrypto } from "cojson/crypto/WasmCrypto";
import { reproduce } from "./lib/engine-unwind-repro.ts";

const here = path.dirname(fileURLToPath(import.meta.url));

async function inJavaScriptCore(): Promise<void> {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-engine-unwind-"));
  try {
    const host = path.join(work, "jsc-host");
    const flags = execFileSync("pkg-config", ["--cflags", "--libs", "javascriptcoregtk-4.1"], { encoding: "utf8" }).trim().split(/\s+/);
    execFileSync("cc", ["-O1", "-o", host, path.join(here, "lib/jsc-host.c"), ...flags], { stdio: "inherit" });
    const bundle = path.join(work, "bundle.js");
    const { build } = await import("esbuild");
    await build({ entryPoints: [path.join(here, "lib/engine-unwind-jsc.ts")], bundle: true, format: "iife", platform: "browser", outfile: bundle, logLevel: "warning" });
    const script = path.join(work, "script.js");
    fs.writeFileSync(script, fs.readFileSync(path.join(here, "lib/jsc-prelude.js"), "utf8") + fs.readFileSync(bundle, "utf8"));
    execFileSync(host, [script], { stdio: "inherit" });
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

async function inNode(): Promise<void> {
  // Once broken, the engine's own timers and finalizers trap too; they are counted, not fatal.
  let laterTraps = 0;
  process.on("uncaughtException", () => void (laterTraps += 1));
  await reproduce(await WasmCrypto.create(), (line) => console.log(line));
  await new Promise((resolve) => setTimeout(resolve, 500));
  console.log(`errors from the engine's own timers afterwards: ${laterTraps}`);
}

if (process.env.BENCH_ENGINE === "jsc") await inJavaScriptCore();
else await inNode();
process.exit(0);

// The entry of the reproduction in JavaScriptCore (bundled by bench/engine-unwind.ts with BENCH_ENGINE=jsc).
import { WasmCrypto } from "cojson/crypto/WasmCrypto";
import { reproduce } from "./engine-unwind-repro.ts";

declare const print: (line: string) => void;
const host = globalThis as unknown as { __done?: boolean };
reproduce(WasmCrypto.createSync(), print).then(
  () => {
    host.__done = true;
  },
  (error: unknown) => {
    print(`the reproduction failed: ${String(error)}`);
    host.__done = true;
  },
);

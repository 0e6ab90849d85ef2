import { WasmCrypto, initWasmCrypto } from "cojson/crypto/WasmCrypto";

let starting: Promise<void> | undefined;

/**
 * Starts the sync layer's crypto module (its WebAssembly compiled and instantiated) once. The sync provider's
 * own start waits for this same start instead of beginning a second one: two instances of the module would
 * each hold values the other cannot read.
 */
export function startSyncCrypto(): Promise<void> {
  if (!starting) {
    const started = initWasmCrypto();
    starting = started;
    WasmCrypto.setInit(() => started);
  }
  return starting;
}

import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { loadDevSecrets, trustDevCa, type DevSecrets } from "../../src/secrets.ts";

let cached: DevSecrets | undefined;

/** Fresh development secrets for this test process (generated into a temp folder), trusted by fetch. */
export function testSecrets(): DevSecrets {
  if (!cached) {
    cached = loadDevSecrets(join(mkdtempSync(join(tmpdir(), "sundew-secrets-")), "s"));
    trustDevCa(cached);
  }
  return cached;
}

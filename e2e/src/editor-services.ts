// The local services for one editor suite: started before its steps on a fresh data folder (unless the runner
// started them for every suite), waiting while other suites hold the fixed ports, and stopped after them.
import fs from "node:fs";
import path from "node:path";
import { after, before } from "node:test";
import { repoRoot, servicesMode } from "./config.ts";
import { startLocalServices } from "./local-services.ts";
import { waitFor } from "./wait.ts";

/** Call inside `describe`, before the suite's program is started. */
export function withLocalServices(label: string): void {
  let stopServices: (() => Promise<void>) | undefined;
  let servicesDir = "";
  before(async () => {
    if (servicesMode !== "none") return;
    servicesDir = fs.mkdtempSync(path.join(repoRoot, `.e2e-data-${label}-`));
    // On a busy machine other suites may hold the fixed ports for a long while; keep waiting for them.
    stopServices = await waitFor(
      "the fixed service ports to be free",
      () =>
        startLocalServices(servicesDir).catch((error: NodeJS.ErrnoException) => {
          if (error.code === "EADDRINUSE") return undefined;
          throw error;
        }),
      { timeoutMs: 1_800_000, intervalMs: 2_000 },
    );
  });
  after(async () => {
    await stopServices?.();
    if (servicesDir) fs.rmSync(servicesDir, { recursive: true, force: true });
  });
}

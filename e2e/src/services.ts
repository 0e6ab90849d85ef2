// The local stand-ins of the outside services, when a suite wants them (SUNDEW_E2E_SERVICES).
import fs from "node:fs";
import path from "node:path";
import { repoRoot, servicesMode } from "./config.ts";
import type { Run } from "./run.ts";
import { waitFor } from "./wait.ts";

const launcher = path.join(repoRoot, "services/src/launch.ts");

/**
 * "launch": starts the services' launcher with a data folder of this run and waits for its ready file;
 * "external": trusts that they already run on their ports; "none": does nothing.
 */
export async function startServices(run: Run): Promise<void> {
  if (servicesMode !== "launch") return;
  if (!fs.existsSync(launcher)) throw new Error(`SUNDEW_E2E_SERVICES=launch, but ${launcher} does not exist`);
  const ready = path.join(run.folders.root, "services.ready");
  const dataDir = path.join(run.folders.root, "services");
  fs.mkdirSync(dataDir, { recursive: true });
  const services = run.start("services", process.execPath, ["--import", "tsx", launcher], {
    cwd: repoRoot,
    env: { SUNDEW_READY_FILE: ready, SUNDEW_DATA_DIR: dataDir },
  });
  await waitFor(
    "the local services to be ready",
    () => {
      if (!services.running) throw new Error(`the services ended; see ${run.logFile("services")}`);
      return fs.existsSync(ready);
    },
    { timeoutMs: 60_000 },
  );
}

// The local stand-ins of the outside services: started once for a whole run of the suites when asked for.
import fs from "node:fs";
import path from "node:path";
import { repoRoot } from "./config.ts";
import type { Run } from "./run.ts";
import { waitFor } from "./wait.ts";

const launcher = path.join(repoRoot, "services/src/launch.ts");

/** What the launcher writes to its ready file: the ports and addresses of the running services. */
export interface ServicesInfo {
  ports: Record<string, number>;
  urls: Record<string, string>;
  publishableKey: string;
}

/** Environment variable naming the ready file of services that already run (set by the suite runner). */
export const servicesInfoVariable = "SUNDEW_E2E_SERVICES_INFO";

/** Starts the services' launcher with a data folder of this run and waits until it reports ready. */
export async function launchServices(run: Run): Promise<{ readyFile: string; info: ServicesInfo }> {
  if (!fs.existsSync(launcher)) throw new Error(`the services' launcher ${launcher} does not exist`);
  const readyFile = path.join(run.folders.root, "services.ready.json");
  const dataDir = path.join(run.folders.root, "services");
  fs.mkdirSync(dataDir, { recursive: true });
  const services = run.start("services", process.execPath, ["--import", "tsx", launcher], {
    cwd: repoRoot,
    // Suites describe links to page servers of their own on this machine.
    env: { SUNDEW_READY_FILE: readyFile, SUNDEW_DATA_DIR: dataDir, SUNDEW_DESCRIBE_LOOPBACK: "1" },
  });
  await waitFor(
    "the local services to be ready",
    () => {
      if (!services.running) throw new Error(`the services ended; see ${run.logFile("services")}`);
      return fs.existsSync(readyFile);
    },
    { timeoutMs: 60_000, intervalMs: 200 },
  );
  return { readyFile, info: readServicesInfo(readyFile) };
}

/** The running services' addresses, when the suites run with them; undefined otherwise. */
export function servicesInfo(): ServicesInfo | undefined {
  const file = process.env[servicesInfoVariable];
  return file ? readServicesInfo(file) : undefined;
}

function readServicesInfo(file: string): ServicesInfo {
  return JSON.parse(fs.readFileSync(file, "utf8")) as ServicesInfo;
}

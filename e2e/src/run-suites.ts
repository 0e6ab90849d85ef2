// Runs every suite under tests/ with node's test runner: first checks that the program exists, then starts the
// local services once for all suites when SUNDEW_E2E_SERVICES=launch, and stops them at the end.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { requireShell } from "./app.ts";
import { artifactsDir, e2eRoot, servicesMode } from "./config.ts";
import { Run } from "./run.ts";
import { launchServices, servicesInfoVariable } from "./services.ts";

// Each suite runs a whole desktop and web engine; leave a core for them to breathe.
const concurrency = Math.max(1, Math.min(4, os.availableParallelism() - 1));

async function main(): Promise<number> {
  try {
    requireShell();
  } catch (error) {
    console.error(`e2e: ${(error as Error).message}`);
    return 1;
  }
  // Evidence of this run only.
  fs.rmSync(artifactsDir, { recursive: true, force: true });
  const testsDir = path.join(e2eRoot, "tests");
  const only = process.argv.slice(2);
  const suites =
    only.length > 0
      ? only
      : fs
          .readdirSync(testsDir)
          .filter((name) => name.endsWith(".test.ts"))
          .sort()
          .map((name) => path.join("tests", name));

  const run = new Run("services");
  const env: NodeJS.ProcessEnv = { ...process.env };
  try {
    if (servicesMode === "launch") {
      const { readyFile, info } = await launchServices(run);
      console.log(`e2e: local services ready: ${Object.values(info.urls).join(" ")}`);
      env.SUNDEW_E2E_SERVICES = "external";
      env[servicesInfoVariable] = readyFile;
    }
    const runner = spawn(process.execPath, ["--import", "tsx", "--test", "--test-concurrency=4", ...suites], {
      cwd: e2eRoot,
      env,
      stdio: "inherit",
    });
    // A signal to this runner reaches the suites too, so each cleans up what it started.
    for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"] as const) {
      process.prependListener(signal, () => runner.kill(signal));
    }
    return await new Promise<number>((resolve) => {
      runner.once("exit", (code, signal) => resolve(code ?? (signal ? 1 : 0)));
    });
  } catch (error) {
    console.error(`e2e: ${(error as Error).message}`);
    return 1;
  } finally {
    await run.dispose();
  }
}

process.exitCode = await main();

// Programs started by WebKitWebDriver through the end-to-end harness, as the shell is in every run.
import fs from "node:fs";
import path from "node:path";
import type { RunningApp as RunningAppType } from "../../e2e/src/app.ts";
import { STARTUP_PHASES, type StartupPhases } from "./page-probes.ts";
import { treeMemory, type TreeMemory } from "./proc.ts";

/**
 * Starts `command` (with `args` before the driver's own) by WebKitWebDriver through the end-to-end
 * harness, from a wrapper in `work` that notes the moment of launch. The harness keeps compositing on for
 * its screenshots; the wrapper restores the shell's own choice (off).
 */
export async function launchDriven(work: string, label: string, command: string, args: string[] = []): Promise<{ app: RunningAppType; launched: number }> {
  const launchFile = path.join(work, `${label}-launch`);
  const wrapper = path.join(work, `${label}-wrapper.sh`);
  const fixed = [command, ...args].map((a) => `'${a}'`).join(" ");
  fs.writeFileSync(wrapper, `#!/bin/sh\ndate +%s%3N > '${launchFile}'\nexport WEBKIT_DISABLE_COMPOSITING_MODE=1\nexec ${fixed} "$@"\n`, { mode: 0o755 });
  fs.rmSync(launchFile, { force: true });
  const { RunningApp } = await import("../../e2e/src/app.ts");
  const app: RunningAppType = await RunningApp.launch(label, { binary: wrapper });
  return { app, launched: Number(fs.readFileSync(launchFile, "utf8")) };
}

/** One driven launch of the floor on its trivial page: launch to first script, and its tree after `settleMs`. */
export async function floorDrivenLaunch(
  work: string,
  label: string,
  floorBinary: string,
  settleMs: number | null,
  stop: (app: RunningAppType) => Promise<void> = (app) => app.stop(),
): Promise<{ launched: number; phases: StartupPhases; memory?: TreeMemory }> {
  const { app, launched } = await launchDriven(work, label, floorBinary, ["--stay", "--name", "sundew-notes"]);
  try {
    // Read as in the shell's driven launch: no other driver command before it, while the page loads.
    const phases = await app.inPage<StartupPhases>(STARTUP_PHASES);
    if (settleMs === null) return { launched, phases };
    await new Promise((resolve) => setTimeout(resolve, settleMs));
    return { launched, phases, memory: treeMemory(app.pid) };
  } finally {
    await stop(app);
  }
}

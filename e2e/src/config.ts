// Where the harness finds the program and its tools, with the environment overrides it honours.
import path from "node:path";
import { fileURLToPath } from "node:url";

export const e2eRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
export const repoRoot = path.resolve(e2eRoot, "..");

/** Failure screenshots and logs land here (gitignored). */
export const artifactsDir = process.env.SUNDEW_E2E_ARTIFACTS ?? path.join(e2eRoot, "artifacts");

/** The program under test; SUNDEW_E2E_SHELL points elsewhere (e.g. WebKitGTK's MiniBrowser while the shell is missing). */
export const shellBinary = process.env.SUNDEW_E2E_SHELL ?? path.join(repoRoot, "build/shell/sundew-notes");

/** WebDriver's browserName: must equal the automation application name the program reports. */
export const browserName = process.env.SUNDEW_E2E_BROWSER_NAME ?? "sundew-notes";

/** The product name: the title of the window "main". */
export const windowTitle = "Notes - sundew";

/** The start page under the application's own origin. */
export const startPage = "app://localhost/";

/** Size of the virtual screen. */
export const screen = { width: 1280, height: 1024 } as const;

/**
 * How the local services are reached:
 * "none" (default): the program runs without them;
 * "launch": the suite runner starts services/src/launch.ts once, with a data folder of its own, for all suites;
 * "external": they already run on their fixed ports (SUNDEW_E2E_SERVICES_INFO may name their ready file).
 */
export type ServicesMode = "none" | "launch" | "external";
export const servicesMode: ServicesMode = parseServicesMode(process.env.SUNDEW_E2E_SERVICES);

/** Keep the temporary run folder (data folders, logs) after the run, for a look afterwards. */
export const keepRunFolder = process.env.SUNDEW_E2E_KEEP === "1";

function parseServicesMode(value: string | undefined): ServicesMode {
  if (value === undefined || value === "" || value === "none") return "none";
  if (value === "launch" || value === "external") return value;
  throw new Error(`SUNDEW_E2E_SERVICES must be "none", "launch" or "external", not ${JSON.stringify(value)}`);
}

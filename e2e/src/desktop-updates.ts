// The update stand-in for a suite, and programs that can be updated: a private copy of the built program marked
// as an older version (an update replaces the executable it runs from), and the built program as the package.
import { execFile, execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { promisify } from "node:util";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { after, before } from "node:test";
import { repoRoot, shellBinary } from "./config.ts";
import { startDesktop } from "./display.ts";
import { Run } from "./run.ts";
import { startOwnProgram, type OwnProgram } from "./signin-program.ts";
import { inSettingsMenu, visible } from "./ui.ts";
import { waitFor } from "./wait.ts";
import type { X11 } from "./x11.ts";

/** The version the built program reports (the shell's package version). */
export const builtVersion = "0.4.78";
/** The fixed port of the update endpoint that the "dev" build checks. */
export const updatesPort = 4203;

export interface UpdatesService {
  dataDir: string;
  publish(version: string, pkg: Buffer): void;
  /** Offers `pkg` under `version` with the signature of other bytes, as a tampered download would look. */
  publishWithWrongSignature(version: string, pkg: Buffer): void;
  withdraw(): void;
  /** The checks and package downloads so far: path and the updater's user agent (it names the version). */
  requests(): { path: string; userAgent: string }[];
  stop(): Promise<void>;
}

/** Every program running on this machine checks the same endpoint: nothing newer than the build may be offered. */
function notNewerThanTheBuild(version: string): void {
  const parts = (v: string) => v.split(".").map(Number);
  const [a, b] = [parts(version), parts(builtVersion)];
  const newer = a[0] !== b[0] ? a[0] > b[0] : a[1] !== b[1] ? a[1] > b[1] : a[2] > b[2];
  if (newer) throw new Error(`${version} is newer than the built program (${builtVersion}); other programs would install it`);
}

/** Starts the update stand-in on its fixed port, waiting (up to ten minutes) while another suite holds it. */
export async function startUpdatesService(): Promise<UpdatesService> {
  const { loadDevSecrets } = await import("../../services/src/secrets.ts");
  const { startUpdatesServer } = await import("../../services/src/updates.ts");
  const secrets = loadDevSecrets();
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-e2e-updates-"));
  const deadline = Date.now() + 600_000;
  for (;;) {
    try {
      const server = await startUpdatesServer({
        port: updatesPort,
        dataDir,
        tls: { cert: secrets.serverCertPem, key: secrets.serverKeyPem },
        minisignPrivateKeyPem: secrets.minisignPrivateKeyPem,
        minisignPublicKey: secrets.minisignPublicKey,
      });
      const folder = path.join(dataDir, "updates");
      return {
        dataDir,
        publish(version, pkg) {
          notNewerThanTheBuild(version);
          server.publish(version, pkg);
        },
        publishWithWrongSignature(version, pkg) {
          notNewerThanTheBuild(version);
          const other = server.publish(version, Buffer.concat([pkg, Buffer.from("tampered")]));
          const release = server.publish(version, pkg);
          // The stand-in reads its release file on every request: keep the package, swap in the other signature.
          fs.writeFileSync(path.join(folder, "release.json"), JSON.stringify({ ...release, signature: other.signature }));
        },
        withdraw: () => server.withdraw(),
        requests() {
          const file = path.join(folder, "requests.jsonl");
          if (!fs.existsSync(file)) return [];
          return fs
            .readFileSync(file, "utf8")
            .split("\n")
            .filter(Boolean)
            .map((line) => JSON.parse(line) as { path: string; userAgent: string });
        },
        async stop() {
          await server.stop();
          fs.rmSync(dataDir, { recursive: true, force: true });
        },
      };
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== "EADDRINUSE" || Date.now() > deadline) {
        fs.rmSync(dataDir, { recursive: true, force: true });
        throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 1_000));
    }
  }
}

/**
 * A copy of the built program in a folder of its own, as an installation that an update may replace, marked as
 * an older version. Older, so that the stand-in's offers are never newer than the built program: every other
 * program on this machine checks the same fixed endpoint and must not update its build from a suite's offer.
 */
export class InstalledProgram {
  readonly folder = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-e2e-installed-"));
  readonly executable = path.join(this.folder, "sundew-notes");

  /** `source` is the build to install (the built program unless another build is named). */
  constructor(
    readonly version: string,
    source = shellBinary,
  ) {
    fs.writeFileSync(this.executable, withVersion(fs.readFileSync(source), version, source), { mode: 0o755 });
  }

  /** SHA-256 of the executable now at the installed path. */
  digest(): string {
    return sha256(fs.readFileSync(this.executable));
  }

  /** What lies in the installation folder (an update leaves no temporary files behind). */
  entries(): string[] {
    return fs.readdirSync(this.folder).sort();
  }

  remove(): void {
    fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

export function sha256(bytes: Buffer): string {
  return createHash("sha256").update(bytes).digest("hex");
}

/** The program's bytes with its package version patched in place (same length). */
function withVersion(program: Buffer, version: string, source: string): Buffer {
  if (version.length !== builtVersion.length) throw new Error(`${version} must be as long as ${builtVersion}`);
  const marker = Buffer.from(`${builtVersion}\0`);
  const at = program.indexOf(marker);
  if (at < 0 || program.indexOf(marker, at + 1) >= 0) {
    throw new Error(`expected the version ${builtVersion} exactly once in ${source}`);
  }
  const patched = Buffer.from(program);
  patched.write(version, at, "latin1");
  return patched;
}

/** The built program packed as an update package (a gzip tarball holding the executable), and its bytes. */
export function builtProgramPackage(): { pkg: Buffer; executable: Buffer } {
  const executable = fs.readFileSync(shellBinary);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-e2e-package-"));
  try {
    fs.writeFileSync(path.join(dir, "sundew-notes"), executable, { mode: 0o755 });
    const pkg = execFileSync("tar", ["-C", dir, "-czf", "-", "sundew-notes"], { maxBuffer: 512 << 20 });
    return { pkg, executable };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

/** The file a process runs, as the kernel names it (" (deleted)" once the file was replaced). */
export function runningExecutable(pid: number): string {
  return fs.readlinkSync(`/proc/${pid}/exe`);
}

/** SHA-256 of the executable a process runs (the file it was started from, even once replaced). */
export function runningDigest(pid: number): string {
  return sha256(fs.readFileSync(`/proc/${pid}/exe`));
}

const exec = promisify(execFile);
const webApp = path.join(repoRoot, "apps/frontend-native-2");
/** The settings of the test build: environment "stg", every address on the local services. */
const stgSettings = path.join(repoRoot, "config/web.stg.local-test.json");
const stgWeb = path.join(repoRoot, "build/web-stg-test");
const stgShell = path.join(repoRoot, "build/shell-stg-test");

/**
 * Builds the program for the "stg" environment with the local services' addresses, its web UI marked as
 * `version`, and returns its executable. "stg" pages draw the title bar's "Update Ready", which "dev" pages never
 * do. The web UI goes to a folder of its own and the shell to a build folder of its own, with the "dev" shell's
 * settings, so only the web UI and its embedding differ from the built program; a later build is incremental.
 */
export async function buildStgProgram(version: string): Promise<string> {
  await viteBuild({ ENVIRONMENT: "stg", WEB_CONFIG_FILE: stgSettings }, stgWeb);
  markWebVersion(stgWeb, version);
  const buildType = process.env.BUILD_TYPE ?? "RelWithDebInfo";
  await exec(
    "cmake",
    ["-S", path.join(webApp, "shell"), "-B", stgShell, `-DCMAKE_BUILD_TYPE=${buildType}`, "-DSUNDEW_ENV=dev", `-DWEB_DIST=${stgWeb}`, "-DBUILD_TESTING=OFF"],
    { maxBuffer: 64 << 20 },
  );
  await exec("cmake", ["--build", stgShell, "--target", "sundew-notes", `-j${os.availableParallelism()}`], { maxBuffer: 64 << 20 });
  return path.join(stgShell, "sundew-notes");
}

/** `vite build` of the web UI into `outDir`, waiting (up to ten minutes) while another build of it runs. */
async function viteBuild(env: NodeJS.ProcessEnv, outDir: string): Promise<void> {
  const deadline = Date.now() + 600_000;
  for (;;) {
    try {
      await exec("npx", ["vite", "build", "--logLevel", "warn", "--outDir", outDir, "--emptyOutDir"], {
        cwd: webApp,
        env: { ...process.env, ...env },
        maxBuffer: 64 << 20,
      });
      return;
    } catch (error) {
      const output = String((error as { stderr?: string }).stderr ?? "");
      if (!output.includes("Found another Vite build process") || Date.now() > deadline) throw error;
      await new Promise((resolve) => setTimeout(resolve, 5_000));
    }
  }
}

/** Writes `version` where the built web UI holds the application version (once, in its scripts). */
function markWebVersion(dist: string, version: string): void {
  const literal = new RegExp(`([\`"'])${builtVersion.replaceAll(".", "\\.")}\\1`, "g");
  const assets = path.join(dist, "assets");
  const found: string[] = [];
  for (const name of fs.readdirSync(assets).filter((file) => file.endsWith(".js"))) {
    const file = path.join(assets, name);
    const text = fs.readFileSync(file, "utf8");
    const marked = text.replace(literal, (_, quote: string) => {
      found.push(name);
      return `${quote}${version}${quote}`;
    });
    if (marked !== text) fs.writeFileSync(file, marked);
  }
  if (found.length !== 1) throw new Error(`expected the version ${builtVersion} once in the scripts of ${dist}, found it in ${JSON.stringify(found)}`);
}

/** The version the settings menu names after "Version:" (the menu is opened and closed again). */
export async function shownVersion(driver: WebDriver): Promise<string> {
  await visible(driver, 'button[aria-label="Settings"]', undefined, 30_000);
  const text = await inSettingsMenu(driver, (timeoutMs) =>
    waitFor(
      'the settings menu\'s "Version:" item',
      async () => {
        for (const item of await driver.findElements(By.css('[role="menuitem"]'))) {
          const shown = (await item.getText().catch(() => "")).replace(/\s+/g, "");
          if (shown.startsWith("Version:")) return shown;
        }
        return undefined;
      },
      { timeoutMs },
    ),
  );
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor("the settings menu to close", async () => (await driver.findElements(By.css('[role="menu"]'))).length === 0);
  return text.slice("Version:".length);
}

/** A private desktop and a program that the suite started itself, so that its exit status is known. */
export interface OwnDesktop {
  readonly run: Run;
  readonly x11: X11;
  readonly program: OwnProgram;
}

/**
 * Call inside `describe`, after the hooks that prepare `binary`: starts a desktop and the program at `binary()`
 * with automation, as a child of the test; everything is stopped after the suite.
 */
export function withOwnProgram(label: string, binary: () => string): OwnDesktop {
  let started: OwnDesktop | undefined;
  let run: Run | undefined;
  before(async () => {
    run = new Run(label);
    const x11 = await startDesktop(run);
    started = { run, x11, program: await startOwnProgram(run, label, binary()) };
  });
  after(async () => {
    await run?.dispose();
  });
  const get = (): OwnDesktop => {
    if (!started) throw new Error("the program did not start");
    return started;
  };
  return {
    get run() {
      return get().run;
    },
    get x11() {
      return get().x11;
    },
    get program() {
      return get().program;
    },
  };
}

/** Calls a command of the shell from the page; its value or its error text. */
export function commandInPage(driver: WebDriver, cmd: string, args: object = {}): Promise<{ value?: unknown; error?: string }> {
  return driver.executeAsyncScript<{ value?: unknown; error?: string }>(
    `const done = arguments[arguments.length - 1];
     window.__SUNDEW_INTERNALS__.invoke(arguments[0], arguments[1]).then((value) => done({ value }), (error) => done({ error: String(error) }));`,
    cmd,
    args,
  );
}

// The program as a person meets it: started under WebKitWebDriver on a private desktop, with helpers to look at
// its window and page, start it a second time, and leave evidence when something fails.
import fs from "node:fs";
import path from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { artifactsDir, browserName, shellBinary, startPage, windowTitle } from "./config.ts";
import { startDesktop } from "./display.ts";
import { childOf, isRunning, type ManagedProcess } from "./processes.ts";
import { ProgramProcess } from "./relaunch.ts";
import { Run } from "./run.ts";
import { waitFor, within } from "./wait.ts";
import { openSession, startDriverServer } from "./webdriver.ts";
import type { X11 } from "./x11.ts";

/** Fails with a message that says what to do when the program has not been built. */
export function requireShell(binary = shellBinary): void {
  try {
    fs.accessSync(binary, fs.constants.X_OK);
  } catch {
    throw new Error(
      `The program under test is missing: ${binary} does not exist or is not executable. ` +
        `Build it first (scripts/build.sh), or point SUNDEW_E2E_SHELL at another build.`,
    );
  }
}

/** How `RunningApp.launch` differs from a plain start of the built program. */
export interface LaunchOptions {
  binary?: string;
  prepare?: (run: Run, x11: X11) => Promise<void> | void;
}

export class RunningApp {
  private constructor(
    readonly label: string,
    readonly run: Run,
    readonly x11: X11,
    readonly driver: WebDriver,
    /** The program's process as WebKitWebDriver started it, and those that replace it by relaunching. */
    readonly program: ProgramProcess,
    /** Where the program's standard error goes (WebKitWebDriver passes it through). */
    readonly logFile: string,
  ) {}

  /** The program's process now: after "Restart" or "Update Ready" it is a new one. */
  get pid(): number {
    return this.program.pid;
  }

  /**
   * Starts a private desktop, WebKitWebDriver, and the program with --automation. `options.binary` runs
   * another copy of the program; `options.prepare` runs once the desktop and its bus are up, before the
   * program starts (it may add to `run.env`, which the program inherits).
   */
  static async launch(label: string, options: LaunchOptions = {}): Promise<RunningApp> {
    const binary = options.binary ?? shellBinary;
    requireShell(binary);
    const run = new Run(label);
    try {
      const x11 = await startDesktop(run);
      await options.prepare?.(run, x11);
      const server = await startDriverServer(run);
      const driver = await openSession(server, { binary, browserName, args: ["--automation"] });
      // Ending the session closes the program; bounded, since the processes are killed afterwards anyway.
      run.defer(() => within("the WebDriver session to end", driver.quit(), 10_000).catch(() => undefined));
      // WebKitWebDriver starts one process: the program (or a wrapper that SUNDEW_E2E_SHELL names).
      const pid = childOf(server.process.pid);
      if (pid === undefined) throw new Error("the WebDriver session opened, but the program is not running");
      return new RunningApp(label, run, x11, driver, new ProgramProcess(pid), server.process.options.logFile);
    } catch (error) {
      await saveLogs(run, path.join(artifactsDir, label, "launch"));
      await run.dispose();
      throw error;
    }
  }

  /** Whether the program's process still runs. */
  get running(): boolean {
    return isRunning(this.pid);
  }

  /** The last lines the program wrote to its standard error. */
  logTail(lines = 8): string {
    try {
      return fs.readFileSync(this.logFile, "utf8").trimEnd().split("\n").slice(-lines).join("\n");
    } catch {
      return "";
    }
  }

  /** The one visible window titled "Notes - sundew"; fails if none shows up or more than one does. */
  async mainWindow(timeoutMs = 20_000): Promise<number> {
    const windows = await waitFor(
      `a visible window titled "${windowTitle}"`,
      async () => {
        const found = await this.x11.windowsTitled(windowTitle);
        return found.length > 0 ? found : undefined;
      },
      { timeoutMs },
    );
    if (windows.length !== 1) throw new Error(`expected one window titled "${windowTitle}", found ${windows.length}`);
    return windows[0];
  }

  /**
   * Waits until the web view holds a document of the program's own origin that has finished loading. The page
   * may have moved on from the start page by its own routing; `startedAt` tells where the document came from.
   */
  async pageLoaded(timeoutMs = 20_000): Promise<void> {
    await waitFor(
      `a page of ${startPage} to finish loading`,
      async () =>
        (await this.driver.getCurrentUrl()).startsWith(startPage) &&
        (await this.driver.executeScript<string>("return document.readyState")) === "complete",
      { timeoutMs },
    );
  }

  /** The address the current document was loaded from (client-side routing does not change it). */
  async documentLoadedFrom(): Promise<string> {
    return this.driver.executeScript<string>('return performance.getEntriesByType("navigation")[0].name;');
  }

  /** Runs a script in the page and returns its (JSON-like) result; async functions are awaited. */
  async inPage<T>(script: string, ...args: unknown[]): Promise<T> {
    return this.driver
      .executeAsyncScript<T>(
        `const done = arguments[arguments.length - 1];
       Promise.resolve().then(async () => { ${script} })
         .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`,
        ...args,
      )
      .then((outcome) => {
        const { value, error } = outcome as { value?: T; error?: string };
        if (error !== undefined) throw new Error(`script in the page failed: ${error}`);
        return value as T;
      });
  }

  /** Starts the program once more, as a person would from a launcher (same user, same desktop, no automation). */
  startAgain(args: string[] = []): ManagedProcess {
    return this.run.start(`second-launch-${Date.now()}`, shellBinary, args);
  }

  /** Writes a screenshot of the screen (or of one window) to artifacts/<suite>/<name>.png; returns its path. */
  async screenshot(name: string, window?: number): Promise<string> {
    const file = this.artifact(`${fileName(name)}.png`);
    if (window === undefined) await this.x11.screenshot(file);
    else await this.x11.captureWindow(window, file);
    return file;
  }

  /** Writes the web view's own picture of the page to artifacts/<suite>/<name>.png; returns its path. */
  async pageScreenshot(name: string): Promise<string> {
    const file = this.artifact(`${fileName(name)}.png`);
    fs.writeFileSync(
      file,
      await within("a screenshot of the web view", this.driver.takeScreenshot(), 10_000),
      "base64",
    );
    return file;
  }

  private artifact(name: string): string {
    const dir = path.join(artifactsDir, this.label);
    fs.mkdirSync(dir, { recursive: true });
    return path.join(dir, name);
  }

  /** Leaves evidence of a failed step: the screen, the web view's own picture and the processes' logs. */
  async recordFailure(name: string): Promise<void> {
    const dir = path.join(artifactsDir, this.label, fileName(name));
    fs.mkdirSync(dir, { recursive: true });
    await this.x11.screenshot(path.join(dir, "screen.png")).catch(() => undefined);
    await within("a screenshot of the web view", this.driver.takeScreenshot(), 10_000)
      .then((png) => fs.writeFileSync(path.join(dir, "page.png"), png, "base64"))
      .catch(() => undefined);
    await saveLogs(this.run, dir);
  }

  async stop(): Promise<void> {
    await this.run.dispose();
  }
}

async function saveLogs(run: Run, dir: string): Promise<void> {
  try {
    fs.mkdirSync(dir, { recursive: true });
    for (const file of fs.readdirSync(run.folders.logs)) {
      fs.copyFileSync(path.join(run.folders.logs, file), path.join(dir, file));
    }
  } catch {
    // Evidence is best effort; the failure itself is reported by the test.
  }
}

function fileName(name: string): string {
  return name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-|-$/g, "")
    .slice(0, 80);
}

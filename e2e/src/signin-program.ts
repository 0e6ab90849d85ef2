// The program across its own restarts: started as a child of the test (so its exit code is known) or found again
// after "Restart", and driven through the inspector address it listens on; the settings menu; the sync account
// the page holds and the user record the authentication stand-in keeps.
import fs from "node:fs";
import https from "node:https";
import net from "node:net";
import path from "node:path";
import { Builder, type WebDriver, type WebElement } from "selenium-webdriver";
import { browserName, repoRoot, shellBinary } from "./config.ts";
import type { ManagedProcess } from "./processes.ts";
import type { Run } from "./run.ts";
import { settingsItem } from "./ui.ts";
import { waitFor, within } from "./wait.ts";
import { startDriverServer } from "./webdriver.ts";

const AUTH_URL = "https://127.0.0.1:4201";

/**
 * Chooses an item of the settings menu that ends or replaces the program ("Shutdown", "Restart"): the program
 * may be gone before the driver answers the click, so the click's own outcome does not count.
 */
export async function chooseEndingItem(driver: WebDriver, item: "Shutdown" | "Restart"): Promise<void> {
  const element = await settingsItem(driver, item);
  await within(`the click on "${item}"`, element.click(), 15_000).catch(() => undefined);
}

/** The inspector address ("127.0.0.1:port") a running program listens on for automation, from its environment. */
export function inspectorAddress(pid: number): string {
  const entry = fs
    .readFileSync(`/proc/${pid}/environ`, "utf8")
    .split("\0")
    .find((line) => line.startsWith("WEBKIT_INSPECTOR_SERVER="));
  if (!entry) throw new Error(`process ${pid} has no inspector address`);
  return entry.slice("WEBKIT_INSPECTOR_SERVER=".length);
}

/** The ids of the processes whose parent is `pid` (the program's web and network processes). */
export function childProcesses(pid: number): number[] {
  const children: number[] = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const [state, parent] = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (parent === String(pid) && state !== "Z") children.push(Number(entry));
    } catch {
      // Gone meanwhile.
    }
  }
  return children;
}

/**
 * A WebDriver session on the program that listens on `address` (one started by the test, or one that came back
 * after "Restart"), through a WebKitWebDriver of the run. Retried until the program accepts it; the session is
 * ended when the run is disposed.
 */
export async function attachToProgram(run: Run, address: string, timeoutMs = 60_000): Promise<WebDriver> {
  const server = await startDriverServer(run);
  const driver = await waitFor(
    `the program at ${address} to accept a WebDriver session`,
    async () => {
      const session = new Builder()
        .usingServer(server.url)
        .disableEnvironmentOverrides()
        .withCapabilities({ browserName, "webkitgtk:browserOptions": { targetAddress: address } })
        .build();
      (session as Promise<unknown>).catch(() => undefined);
      await within("the WebDriver session to open", session.getSession(), 20_000);
      return session;
    },
    { timeoutMs, intervalMs: 500 },
  );
  run.defer(() => within("the attached session to end", driver.quit(), 10_000).catch(() => undefined));
  return driver;
}

/** The program started by the test itself, driven through its inspector address. */
export interface OwnProgram {
  process: ManagedProcess;
  address: string;
  driver: WebDriver;
}

/**
 * Starts the program (or another copy of it, `binary`) with automation as a child of the test, on the run's
 * desktop, and opens a session on it.
 */
export async function startOwnProgram(run: Run, name: string, binary = shellBinary): Promise<OwnProgram> {
  const address = `127.0.0.1:${await freeLoopbackPort()}`;
  const process = run.start(name, binary, ["--automation"], { env: { WEBKIT_INSPECTOR_SERVER: address } });
  const driver = await attachToProgram(run, address);
  return { process, address, driver };
}

function freeLoopbackPort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once("error", reject);
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address() as net.AddressInfo;
      probe.close(() => resolve(port));
    });
  });
}

/** The sync account whose secret the page keeps in its local storage, or null when none is kept. */
export async function storedSyncAccount(driver: WebDriver): Promise<{ accountID: string; provider: string } | null> {
  const raw = await driver.executeScript<string | null>('return localStorage.getItem("jazz-logged-in-secret");');
  if (!raw) return null;
  const { accountID, provider } = JSON.parse(raw) as { accountID: string; provider: string };
  return { accountID, provider };
}

/** A user as the authentication stand-in's Backend API describes it. */
export interface AuthUser {
  id: string;
  unsafe_metadata: Record<string, unknown>;
  public_metadata: Record<string, unknown>;
}

/** The user with this address, asked of the authentication stand-in with the development secret key. */
export function authUserByEmail(email: string): Promise<AuthUser | undefined> {
  const secrets = path.join(repoRoot, ".dev-secrets");
  const ca = fs.readFileSync(path.join(secrets, "ca.pem"));
  const secretKey = fs.readFileSync(path.join(secrets, "auth-secret-key"), "utf8").trim();
  const url = `${AUTH_URL}/v1/users?email_address=${encodeURIComponent(email)}`;
  return new Promise((resolve, reject) => {
    https
      .get(url, { ca, headers: { authorization: `Bearer ${secretKey}` } }, (res) => {
        let body = "";
        res.setEncoding("utf8");
        res.on("data", (chunk: string) => (body += chunk));
        res.on("end", () => {
          if (res.statusCode !== 200) return reject(new Error(`the user list answered ${res.statusCode}: ${body}`));
          resolve((JSON.parse(body) as AuthUser[])[0]);
        });
      })
      .on("error", reject);
  });
}


// WebKitWebDriver on a free loopback port and a selenium-webdriver session that starts the program.
import net from "node:net";
import { Builder, type WebDriver } from "selenium-webdriver";
import type { ManagedProcess } from "./processes.ts";
import type { Run } from "./run.ts";
import { waitFor, within } from "./wait.ts";

export interface DriverServer {
  url: string;
  process: ManagedProcess;
}

/** A port that was free a moment ago; the driver's start is retried if another process takes it first. */
async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as net.AddressInfo;
      server.close(() => resolve(port));
    });
  });
}

async function answersStatus(url: string): Promise<boolean> {
  try {
    const response = await fetch(`${url}/status`, { signal: AbortSignal.timeout(1_000) });
    return response.ok;
  } catch {
    return false;
  }
}

/** Starts WebKitWebDriver with the run's environment (display, bus, data folders), which the program inherits. */
export async function startDriverServer(run: Run): Promise<DriverServer> {
  let lastError: unknown;
  for (let attempt = 0; attempt < 3; attempt++) {
    const port = await freePort();
    const url = `http://127.0.0.1:${port}`;
    const name = `webdriver-${port}`;
    const driver = run.start(name, "WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"]);
    try {
      await waitFor(`WebKitWebDriver to answer on port ${port}`, async () => {
        if (!driver.running) throw new Error(`WebKitWebDriver ended; see ${run.logFile(name)}`);
        return answersStatus(url);
      });
      return { url, process: driver };
    } catch (error) {
      lastError = error;
      await driver.stop();
    }
  }
  throw lastError;
}

export interface SessionOptions {
  binary: string;
  browserName: string;
  args: string[];
}

/** Opens a WebDriver session: WebKitWebDriver starts `binary` with `args` and drives its one web view. */
export async function openSession(server: DriverServer, options: SessionOptions): Promise<WebDriver> {
  const capabilities = {
    browserName: options.browserName,
    "webkitgtk:browserOptions": { binary: options.binary, args: options.args },
  };
  const driver = new Builder()
    .usingServer(server.url)
    .disableEnvironmentOverrides()
    .withCapabilities(capabilities)
    .build();
  // The driver is itself a promise of the session; a failed start is reported through getSession below.
  (driver as Promise<unknown>).catch(() => undefined);
  await within("the WebDriver session to open", driver.getSession(), 60_000);
  return driver;
}

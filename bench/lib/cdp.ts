// Just enough of the Chrome DevTools protocol to evaluate a script in the one page of a
// Chromium started with --remote-debugging-port on loopback.
import WebSocket from "ws";

async function pageSocketUrl(port: number, timeoutMs: number): Promise<string> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      const targets = (await (await fetch(`http://127.0.0.1:${port}/json/list`)).json()) as { type: string; webSocketDebuggerUrl: string }[];
      const page = targets.find((t) => t.type === "page");
      if (page) return page.webSocketDebuggerUrl;
    } catch {
      // Not listening yet.
    }
    if (Date.now() > end) throw new Error("Chromium's debugging port did not answer");
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

export interface PageSession {
  /** Evaluates an expression (awaiting a promise) and returns its JSON value. */
  evaluate<T>(expression: string): Promise<T>;
  close(): void;
}

export async function connectPage(port: number, timeoutMs = 30_000): Promise<PageSession> {
  const socket = new WebSocket(await pageSocketUrl(port, timeoutMs));
  await new Promise((resolve, reject) => socket.once("open", resolve).once("error", reject));
  let next = 1;
  const waiting = new Map<number, (message: { result?: { result: { value: unknown }; exceptionDetails?: unknown }; error?: unknown }) => void>();
  socket.on("message", (data) => {
    const message = JSON.parse(String(data));
    waiting.get(message.id)?.(message);
    waiting.delete(message.id);
  });
  return {
    evaluate<T>(expression: string) {
      const id = next++;
      socket.send(JSON.stringify({ id, method: "Runtime.evaluate", params: { expression, awaitPromise: true, returnByValue: true } }));
      return new Promise<T>((resolve, reject) =>
        waiting.set(id, (message) => {
          if (message.error || message.result?.exceptionDetails) reject(new Error(JSON.stringify(message.error ?? message.result?.exceptionDetails)));
          else resolve(message.result?.result.value as T);
        }),
      );
    },
    close: () => socket.close(),
  };
}

/** Chromium's switches for an app-mode window on the origin, with its own profile and a debugging port. */
export function chromiumAppArgs(origin: string, profileDir: string, port: number): string[] {
  return [
    `--app=${origin}/`,
    "--no-sandbox",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profileDir}`,
    "--remote-debugging-address=127.0.0.1",
    `--remote-debugging-port=${port}`,
    "--window-size=800,600",
  ];
}

/**
 * The page of the Chromium listening on `port`, once its document is on `origin`: an app window opens on a
 * blank page first, and the UI's own document is the one to talk to.
 */
export async function connectPageOn(port: number, origin: string, timeoutMs = 30_000): Promise<PageSession> {
  const page = await connectPage(port, timeoutMs);
  for (const end = Date.now() + timeoutMs; ; ) {
    const href = await page.evaluate<string>("location.href").catch(() => "");
    if (href.startsWith(origin)) return page;
    if (Date.now() > end) throw new Error(`Chromium did not open ${origin}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

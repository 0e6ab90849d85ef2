// Where links go: a stand-in for the system's web browser (the default handler of http, https and mailto
// addresses in a run's own desktop settings) that records what it is asked to open, and a site of another
// origin on loopback whose page reports what it can reach when the program embeds it.
import fs from "node:fs";
import http from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";
import type { Run } from "./run.ts";

export interface RecordingBrowser {
  /** The addresses handed to the system's handler so far, in order. */
  opened(): string[];
}

/**
 * Registers, in the run's XDG folders, a desktop entry as the default handler of web and mail addresses, and of
 * what must never be handed over (the program's own "app" addresses, plain-text files), so that a wrong hand-over
 * shows too; it appends each address it is started with to a file instead of opening it.
 */
export function installRecordingBrowser(run: Run): RecordingBrowser {
  const log = path.join(run.folders.root, "opened-urls.txt");
  const script = path.join(run.folders.root, "record-url.sh");
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o755 });
  const applications = path.join(run.folders.dataHome, "applications");
  fs.mkdirSync(applications, { recursive: true });
  const schemes = [...["http", "https", "mailto", "tel", "app"].map((s) => `x-scheme-handler/${s}`), "text/plain"];
  fs.writeFileSync(
    path.join(applications, "record-url.desktop"),
    ["[Desktop Entry]", "Type=Application", "Name=Recording browser", `Exec=${script} %u`, `MimeType=${schemes.join(";")};`, ""].join("\n"),
  );
  fs.writeFileSync(
    path.join(run.folders.configHome, "mimeapps.list"),
    ["[Default Applications]", ...schemes.map((s) => `${s}=record-url.desktop`), ""].join("\n"),
  );
  return {
    opened: () => (fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
  };
}

export interface ForeignSite {
  /** The origin, e.g. http://127.0.0.1:PORT. */
  origin: string;
  /** What the embedded page reported about itself, in order. */
  reports: Record<string, unknown>[];
  stop(): Promise<void>;
}

/**
 * A page of another origin: when loaded (as a frame of the program's page) it reports which of the shell's page
 * objects it sees, then posts a command message of the bridge's shape to the window that embeds it and to itself.
 */
export async function startForeignSite(command: string): Promise<ForeignSite> {
  const reports: Record<string, unknown>[] = [];
  const page = `<!doctype html><title>foreign</title><script>
    const report = (what) => fetch("/report", { method: "POST", body: JSON.stringify(what) });
    report({
      loaded: location.origin,
      internals: typeof window.__SUNDEW_INTERNALS__,
      globalApi: typeof window.__SUNDEW__,
      os: typeof window.__SUNDEW_OS__,
    }).then(() => {
      const message = { __sundew: "invoke", id: 424242, cmd: ${JSON.stringify(command)}, args: {} };
      parent.postMessage(message, "*");
      window.postMessage(message, "*");
      return report({ posted: message.cmd });
    });
  </script>`;
  const server = http.createServer((req, res) => {
    if (req.method === "POST" && req.url === "/report") {
      let body = "";
      req.on("data", (chunk) => (body += chunk));
      req.on("end", () => {
        reports.push(JSON.parse(body) as Record<string, unknown>);
        res.writeHead(204).end();
      });
      return;
    }
    res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(page);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    reports,
    stop: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

// The built web UI on a loopback HTTP server for a plain browser, with a stand-in of the shell's
// bridge: the served start page gets a first script that defines the page globals the shell
// injects (__SUNDEW_INTERNALS__, __SUNDEW__, __SUNDEW_OS__) and sends every command to this
// server, which answers the few commands the UI needs to sign in and open a workspace: the
// authentication client's key and stored authorization value, HTTPS requests (sent from here,
// trusting the development CA), and harmless answers for the window, tray, shortcuts and updater.
import fs from "node:fs";
import http from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";
import { TYPES } from "./static-server.ts";


const BYTES = "__sundew_bytes";
const BRIDGE_PATH = "/__bench_bridge";
const SCRIPT_PATH = "/__bench_bridge.js";

/** The page side: the same byte encoding as the shell's bridge, each call one POST to this server. */
function pageScript(seed: Record<string, string>): string {
  return `(() => {
  const BYTES = ${JSON.stringify(BYTES)};
  const seed = ${JSON.stringify(seed)};
  // A first visit gets the stored values of the signed-in profile; later visits keep their own.
  for (const [key, value] of Object.entries(seed)) if (localStorage.getItem(key) === null) localStorage.setItem(key, value);
  const toBase64 = (u8) => {
    let s = "";
    for (let i = 0; i < u8.length; i += 0x8000) s += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
    return btoa(s);
  };
  const encode = (v) => {
    if (v instanceof ArrayBuffer) return { [BYTES]: toBase64(new Uint8Array(v)) };
    if (ArrayBuffer.isView(v)) return { [BYTES]: toBase64(new Uint8Array(v.buffer, v.byteOffset, v.byteLength)) };
    if (Array.isArray(v)) return v.map(encode);
    if (v && typeof v === "object") return Object.fromEntries(Object.keys(v).map((k) => [k, encode(v[k])]));
    return v;
  };
  const decode = (v) => {
    if (Array.isArray(v)) return v.map(decode);
    if (v && typeof v === "object") {
      const keys = Object.keys(v);
      if (keys.length === 1 && keys[0] === BYTES) return Uint8Array.from(atob(v[BYTES]), (c) => c.charCodeAt(0));
      return Object.fromEntries(keys.map((k) => [k, decode(v[k])]));
    }
    return v;
  };
  const listeners = new Map();
  let nextId = 1;
  const invoke = async (cmd, args = {}) => {
    const response = await fetch(${JSON.stringify(BRIDGE_PATH)}, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ cmd, args: encode(args) }),
    });
    const reply = await response.json();
    if (!reply.ok) throw reply.error;
    return decode(reply.value);
  };
  const listen = async (event, handler) => {
    const id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return () => listeners.get(event)?.delete(id);
  };
  const emit = async (event, payload) => {
    for (const handler of [...(listeners.get(event)?.values() ?? [])]) handler({ event, id: 0, payload });
  };
  window.__SUNDEW_INTERNALS__ = Object.freeze({ invoke, listen, emit, unlisten: () => Promise.resolve() });
  window.__SUNDEW__ = Object.freeze({});
  window.__SUNDEW_OS__ = Object.freeze({ type: "linux", platform: "linux", family: "unix", arch: "x86_64", exeExtension: "" });
})();`;
}

export interface BridgeOptions {
  publishableKey: string;
  /** The client authorization value the authentication client starts with (a stored sign-in). */
  authorization: string | null;
  /** Local-storage entries a first visit starts with. */
  localStorage: Record<string, string>;
  appVersion: string;
  appName: string;
  identifier: string;
}

export interface BridgeServer {
  origin: string;
  /** How often each command was called, and the commands answered with a plain null. */
  calls: Map<string, number>;
  unknown: Set<string>;
  close(): Promise<void>;
}

interface PendingRequest {
  method: string;
  url: string;
  headers: [string, string][];
  body: Buffer | null;
  abort: AbortController;
  response?: { status: number; body: Buffer };
}

function bytesOf(value: unknown): Buffer | null {
  if (value === null || value === undefined) return null;
  if (typeof value === "string") return Buffer.from(value);
  if (Array.isArray(value)) return Buffer.from(value as number[]);
  if (typeof value === "object" && typeof (value as Record<string, unknown>)[BYTES] === "string") {
    return Buffer.from((value as Record<string, string>)[BYTES], "base64");
  }
  throw new Error("invalid byte value");
}

/**
 * Serves `root` with the stand-in bridge. HTTPS requests of the page go out from this process
 * through the global fetch, which must trust the development CA (services' trustDevCa).
 */
export async function serveWithBridge(root: string, options: BridgeOptions): Promise<BridgeServer> {
  const calls = new Map<string, number>();
  const unknown = new Set<string>();
  let authorization = options.authorization;
  const requests = new Map<number, PendingRequest>();
  let nextRid = 1;
  const indexHtml = fs
    .readFileSync(path.join(root, "index.html"), "utf8")
    .replace(/<head>/i, `<head><script src="${SCRIPT_PATH}"></script>`);
  const script = pageScript(options.localStorage);

  const command = async (cmd: string, args: Record<string, unknown>): Promise<unknown> => {
    switch (cmd) {
      case "plugin:clerk|initialize":
        return { publishableKey: options.publishableKey };
      case "plugin:clerk|get_client_authorization_header":
        return authorization;
      case "plugin:clerk|set_client_authorization_header":
        authorization = (args.header as string | null) ?? null;
        return null;
      case "plugin:http|fetch": {
        const config = args.clientConfig as { method?: string; url: string; headers?: [string, string][]; data?: unknown };
        if (!config.url.startsWith("https://")) throw new Error(`url not allowed on the configured scope: ${config.url}`);
        const rid = nextRid++;
        requests.set(rid, {
          method: config.method ?? "GET",
          url: config.url,
          headers: config.headers ?? [],
          body: bytesOf(config.data),
          abort: new AbortController(),
        });
        return rid;
      }
      case "plugin:http|fetch_send": {
        const rid = args.rid as number;
        const request = requests.get(rid);
        if (!request) throw new Error("failed to get resource");
        try {
          const response = await fetch(request.url, {
            method: request.method,
            headers: request.headers,
            body: request.body ? new Uint8Array(request.body) : null,
            signal: request.abort.signal,
            redirect: "follow",
          });
          request.response = { status: response.status, body: Buffer.from(await response.arrayBuffer()) };
          return { status: response.status, statusText: response.statusText, url: response.url, headers: [...response.headers.entries()], rid };
        } catch (error) {
          requests.delete(rid);
          throw String(error);
        }
      }
      case "plugin:http|fetch_read_body": {
        const rid = args.rid as number;
        const request = requests.get(rid);
        requests.delete(rid);
        if (!request?.response) throw new Error("failed to get resource");
        return { [BYTES]: request.response.body.toString("base64") };
      }
      case "plugin:http|fetch_cancel":
        requests.get(args.rid as number)?.abort.abort();
        return null;
      case "plugin:app|version":
        return options.appVersion;
      case "plugin:app|name":
        return options.appName;
      case "plugin:app|identifier":
        return options.identifier;
      case "plugin:app|default_window_icon":
        return 1;
      case "plugin:image|size":
        return { width: 32, height: 32 };
      case "plugin:image|rgba":
        return { [BYTES]: Buffer.alloc(32 * 32 * 4).toString("base64") };
      case "plugin:tray|new":
        return [2, (args.options as { id?: string } | undefined)?.id ?? "tray"];
      case "plugin:window|is_visible":
      case "plugin:window|is_focused":
        return true;
      case "plugin:window|is_maximized":
      case "plugin:global-shortcut|is_registered":
        return false;
      case "plugin:window|title":
        return "Notes - sundew";
      case "plugin:updater|check":
      case "plugin:deep-link|get_current":
        return null;
      default:
        // The window, shortcut and tray commands that only act: nothing to do in a browser.
        if (!/^plugin:(window|global-shortcut|tray|resources|event|image)\|/.test(cmd) && cmd !== "toggle_main_window") unknown.add(cmd);
        return null;
    }
  };

  const server = http.createServer((request, response) => {
    const pathname = decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname);
    if (pathname === BRIDGE_PATH && request.method === "POST") {
      const chunks: Buffer[] = [];
      request.on("data", (chunk: Buffer) => chunks.push(chunk));
      request.on("end", () => {
        const { cmd, args } = JSON.parse(Buffer.concat(chunks).toString("utf8")) as { cmd: string; args: Record<string, unknown> };
        calls.set(cmd, (calls.get(cmd) ?? 0) + 1);
        command(cmd, args ?? {}).then(
          (value) => ({ ok: true, value: value ?? null }),
          (error: unknown) => ({ ok: false, error: error instanceof Error ? error.message : String(error) }),
        ).then((reply) => {
          response.writeHead(200, { "Content-Type": "application/json", "Cache-Control": "no-store" });
          response.end(JSON.stringify(reply));
        });
      });
      return;
    }
    let body: Buffer | string;
    let type: string;
    if (pathname === SCRIPT_PATH) {
      body = script;
      type = "text/javascript";
    } else {
      const file = path.join(root, path.normalize(pathname));
      const isFile = file.startsWith(root) && fs.existsSync(file) && !fs.statSync(file).isDirectory() && path.basename(file) !== "index.html";
      body = isFile ? fs.readFileSync(file) : indexHtml;
      type = isFile ? (TYPES[path.extname(file)] ?? "application/octet-stream") : "text/html";
    }
    response.writeHead(200, { "Content-Type": type, "Content-Length": Buffer.byteLength(body), "Cache-Control": "no-store" });
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    calls,
    unknown,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

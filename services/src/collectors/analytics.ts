import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";
import { applyCors, closeServer, HttpError, listen, readBody, sendJson } from "../http-util.ts";
import { decodeBody, JsonLines } from "./jsonl.ts";

export interface WebAppOptions {
  port: number;
  dataDir: string;
}

export interface WebAppServer {
  port: number;
  url: string;
  /** The analytics proxy address the web UI is built with. */
  analyticsHost: string;
  file: string;
  stop(): Promise<void>;
}

/** The analytics client's configuration answer: no feature flags, no session recording, no surveys. */
const REMOTE_CONFIG = {
  featureFlags: {},
  featureFlagPayloads: {},
  flags: {},
  errorsWhileComputingFlags: false,
  config: { enable_collect_everything: true },
  sessionRecording: false,
  supportedCompression: ["gzip", "gzip-js"],
  autocapture_opt_out: false,
  capturePerformance: false,
  heatmaps: false,
  surveys: false,
  toolbarParams: {},
  siteApps: [],
  isAuthenticated: false,
};

/** Decodes the analytics client's batch body (gzip, base64 form field or JSON) into its events. */
export function decodeAnalyticsBody(body: Buffer, query: URLSearchParams, contentType: string | undefined): unknown[] {
  let text: string;
  const compression = query.get("compression");
  if (compression === "gzip-js" || compression === "gzip") text = gunzipSync(body).toString("utf8");
  else text = body.toString("utf8");
  if (contentType?.includes("application/x-www-form-urlencoded") || text.startsWith("data=")) {
    const data = new URLSearchParams(text).get("data") ?? "";
    text = /^[\[{]/.test(data) ? data : Buffer.from(data, "base64").toString("utf8");
  } else if (compression === "base64") text = Buffer.from(text, "base64").toString("utf8");
  if (!text.trim()) return [];
  const parsed = JSON.parse(text) as unknown;
  if (Array.isArray(parsed)) return parsed;
  if (parsed && typeof parsed === "object" && Array.isArray((parsed as { batch?: unknown[] }).batch)) return (parsed as { batch: unknown[] }).batch;
  return [parsed];
}

/** The web application's origin: a placeholder page and the analytics proxy "/vedo", which records events as JSON lines. */
export async function startWebApp(opts: WebAppOptions): Promise<WebAppServer> {
  const out = new JsonLines(join(opts.dataDir, "analytics.jsonl"));

  async function handle(req: IncomingMessage, res: ServerResponse) {
    if (applyCors(req, res, { credentials: true })) return;
    const url = new URL(req.url ?? "/", "http://localhost");
    const path = url.pathname;
    if (path === "/health") return sendJson(res, 200, { status: "ok" });
    if (!path.startsWith("/vedo/")) {
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      return res.end("<!doctype html><title>sundew</title><p>The local stand-in of the web application.</p>");
    }
    const sub = path.slice("/vedo".length);
    if (/^\/(decide|flags)\/?$/.test(sub)) return sendJson(res, 200, REMOTE_CONFIG);
    if (/^\/array\/[^/]+\/config(\.js)?$/.test(sub)) {
      if (sub.endsWith(".js")) {
        res.writeHead(200, { "Content-Type": "application/javascript" });
        return res.end(`(window._POSTHOG_REMOTE_CONFIG=window._POSTHOG_REMOTE_CONFIG||{})[${JSON.stringify(sub.split("/")[2])}]={config:${JSON.stringify(REMOTE_CONFIG)},siteApps:[]};`);
      }
      return sendJson(res, 200, REMOTE_CONFIG);
    }
    if (req.method !== "POST") return sendJson(res, 404, { error: "Not found" });
    let events: unknown[];
    try {
      const raw = decodeBody(await readBody(req, 20 << 20), req.headers["content-encoding"]);
      events = decodeAnalyticsBody(raw, url.searchParams, req.headers["content-type"]);
    } catch (err) {
      if (err instanceof HttpError) throw err;
      throw new HttpError(400, "Body could not be decoded");
    }
    const receivedAt = new Date().toISOString();
    for (const event of events) out.append({ receivedAt, endpoint: sub, event });
    sendJson(res, 200, { status: 1 });
  }

  const server: Server = createServer((req, res) => {
    handle(req, res).catch((err) => sendJson(res, err instanceof HttpError ? err.status : 500, { error: err instanceof Error ? err.message : String(err) }));
  });
  const port = await listen(server, opts.port);
  const url = `http://127.0.0.1:${port}`;
  return { port, url, analyticsHost: `${url}/vedo`, file: out.path, stop: () => closeServer(server) };
}

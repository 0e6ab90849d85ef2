import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { join } from "node:path";
import { applyCors, closeServer, HttpError, listen, readBody, sendJson } from "../http-util.ts";
import { decodeBody, JsonLines } from "./jsonl.ts";

export interface CrashCollectorOptions {
  port: number;
  dataDir: string;
  /** The DSN's public key; posts with another key are refused. */
  publicKey: string;
  /** Further public keys accepted (DSNs that builds were configured with). */
  extraKeys?: string[];
  projectId?: string;
}

export interface CrashCollector {
  port: number;
  dsn: string;
  file: string;
  stop(): Promise<void>;
}

export interface EnvelopeItem {
  header: Record<string, unknown>;
  payload: unknown;
}

function parseJsonOrSize(bytes: Buffer): unknown {
  try {
    return JSON.parse(bytes.toString("utf8"));
  } catch {
    return { binaryBytes: bytes.length };
  }
}

/** Splits a crash-report envelope: a header line, then item headers each followed by its payload. */
export function parseEnvelope(body: Buffer): { header: Record<string, unknown>; items: EnvelopeItem[] } {
  let pos = 0;
  const line = (): Buffer => {
    const end = body.indexOf(0x0a, pos);
    const slice = body.subarray(pos, end === -1 ? body.length : end);
    pos = end === -1 ? body.length : end + 1;
    return slice;
  };
  const header = JSON.parse(line().toString("utf8") || "{}") as Record<string, unknown>;
  const items: EnvelopeItem[] = [];
  while (pos < body.length) {
    const rawHeader = line();
    if (rawHeader.length === 0) continue;
    const itemHeader = JSON.parse(rawHeader.toString("utf8")) as Record<string, unknown>;
    let payload: Buffer;
    if (typeof itemHeader.length === "number") {
      payload = body.subarray(pos, pos + itemHeader.length);
      pos += itemHeader.length;
      if (body[pos] === 0x0a) pos += 1;
    } else payload = line();
    items.push({ header: itemHeader, payload: parseJsonOrSize(payload) });
  }
  return { header, items };
}

/** The key a post authenticates with: the query's sentry_key or the X-Sentry-Auth header's. */
function postedKey(req: IncomingMessage, url: URL): string | null {
  const fromQuery = url.searchParams.get("sentry_key");
  if (fromQuery) return fromQuery;
  const auth = req.headers["x-sentry-auth"];
  const match = typeof auth === "string" ? /sentry_key=([0-9a-f]+)/i.exec(auth) : null;
  return match ? match[1] : null;
}

/** Accepts the crash-report SDK's envelopes and store posts, one JSON line per item. */
export async function startCrashCollector(opts: CrashCollectorOptions): Promise<CrashCollector> {
  const projectId = opts.projectId ?? "1";
  const out = new JsonLines(join(opts.dataDir, "crash-reports.jsonl"));
  const accepted = new Set([opts.publicKey, ...(opts.extraKeys ?? [])]);

  async function handle(req: IncomingMessage, res: ServerResponse) {
    if (applyCors(req, res, { allowHeaders: "content-type, x-sentry-auth, baggage, sentry-trace" })) return;
    const url = new URL(req.url ?? "/", "http://localhost");
    if (url.pathname === "/health") return sendJson(res, 200, { status: "ok" });
    const m = /^\/api\/([^/]+)\/(envelope|store)\/?$/.exec(url.pathname);
    if (!m || req.method !== "POST") return sendJson(res, 404, { detail: "Not found" });
    if (m[1] !== projectId) return sendJson(res, 404, { detail: "Unknown project" });
    const key = postedKey(req, url);
    if (!key || !accepted.has(key)) return sendJson(res, 403, { detail: "Invalid public key" });
    let body: Buffer;
    try {
      body = decodeBody(await readBody(req, 20 << 20), req.headers["content-encoding"]);
    } catch (err) {
      if (err instanceof HttpError) throw err;
      throw new HttpError(400, "Body could not be decoded");
    }
    const receivedAt = new Date().toISOString();
    if (m[2] === "store") {
      const event = parseJsonOrSize(body) as { event_id?: string };
      out.append({ receivedAt, kind: "store", event });
      return sendJson(res, 200, { id: event?.event_id ?? null });
    }
    let envelope: ReturnType<typeof parseEnvelope>;
    try {
      envelope = parseEnvelope(body);
    } catch {
      throw new HttpError(400, "Malformed envelope");
    }
    for (const item of envelope.items) out.append({ receivedAt, kind: "envelope", envelope: envelope.header, item });
    sendJson(res, 200, { id: envelope.header.event_id ?? null });
  }

  const server: Server = createServer((req, res) => {
    handle(req, res).catch((err) => {
      sendJson(res, err instanceof HttpError ? err.status : 500, { detail: err instanceof Error ? err.message : String(err) });
    });
  });
  const port = await listen(server, opts.port);
  return {
    port,
    dsn: `http://${opts.publicKey}@127.0.0.1:${port}/${projectId}`,
    file: out.path,
    stop: () => closeServer(server),
  };
}

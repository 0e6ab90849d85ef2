import { createServer, type Server } from "node:https";
import type { IncomingMessage, ServerResponse } from "node:http";
import { applyCors, closeServer, HttpError, isLoopback, listen, readBody, sendJson } from "../http-util.ts";
import { BackendApi } from "./backend-api.ts";
import { FrontendApi } from "./frontend-api.ts";
import { Mailbox } from "./mailbox.ts";
import { AuthStore } from "./store.ts";
import { TokenSigner } from "./tokens.ts";

export interface AuthServerOptions {
  port: number;
  /** Folder of the persisted state; null keeps it in memory. */
  dataDir: string | null;
  tls: { cert: string; key: string };
  sessionPrivateKeyPem: string;
  sessionPublicKeyPem: string;
  secretKey: string;
  appName?: string;
  tokenLifetimeSeconds?: number;
  codeTtlMs?: number;
  sessionTtlMs?: number;
  now?: () => number;
}

export interface AuthServer {
  port: number;
  /** https://127.0.0.1:PORT */
  url: string;
  /** "127.0.0.1:PORT", the host the publishable key names. */
  host: string;
  publishableKey: string;
  mailbox: Mailbox;
  store: AuthStore;
  signer: TokenSigner;
  /** Names the listener told of each new user before its sign-up is answered (the back end's, in the launcher). */
  onUserCreated(listener: ((userId: string) => Promise<void>) | null): void;
  stop(): Promise<void>;
}

/** The development publishable key for a Frontend API host: "pk_test_" + base64(host + "$"). */
export function publishableKeyFor(host: string): string {
  return `pk_test_${Buffer.from(`${host}$`).toString("base64")}`;
}

const BACKEND_PATHS = /^\/(users|organizations|jwks)(\/|$)/;

function parseForm(raw: Buffer, contentType: string | undefined): Record<string, string> {
  const text = raw.toString("utf8");
  if (!text) return {};
  if (contentType?.startsWith("application/json")) {
    const parsed = JSON.parse(text) as Record<string, unknown>;
    return Object.fromEntries(Object.entries(parsed).map(([k, v]) => [k, typeof v === "string" ? v : JSON.stringify(v)]));
  }
  return Object.fromEntries(new URLSearchParams(text));
}

function clientTokenOf(req: IncomingMessage): string | null {
  const header = req.headers.authorization;
  if (!header) return null;
  return header.replace(/^Bearer\s+/i, "").trim() || null;
}

/** The authentication stand-in: Frontend API for clerk-js, Backend API for the back end, over HTTPS. */
export async function startAuthServer(opts: AuthServerOptions): Promise<AuthServer> {
  const store = new AuthStore(opts.dataDir);
  const mailbox = new Mailbox();
  const now = opts.now ?? Date.now;
  // The issuer names the bound port, known only after listening; the signer reads it lazily.
  const signerRef: { current?: TokenSigner } = {};
  let fapi: FrontendApi | undefined;
  let bapi: BackendApi | undefined;

  const handle = async (req: IncomingMessage, res: ServerResponse) => {
    if (!fapi || !bapi) return sendJson(res, 503, { errors: [{ code: "starting", message: "The service is starting" }] });
    if (applyCors(req, res, { exposeHeaders: "Authorization", allowHeaders: "authorization, content-type, x-clerk-client-id" })) return;
    const url = new URL(req.url ?? "/", "https://localhost");
    const path = url.pathname;

    if (path === "/health") return sendJson(res, 200, { status: "ok" });
    if (path === "/.well-known/jwks.json" && req.method === "GET") return sendJson(res, 200, signerRef.current!.jwks());
    if (path === "/dev/mailbox" && req.method === "GET") {
      // Development only: codes are readable from this machine, never by a page (no CORS header).
      res.removeHeader("Access-Control-Allow-Origin");
      if (!isLoopback(req)) return sendJson(res, 403, { error: "Forbidden" });
      return sendJson(res, 200, { messages: mailbox.list(url.searchParams.get("email") ?? undefined) });
    }
    if (!path.startsWith("/v1/")) return sendJson(res, 404, { errors: [{ code: "resource_not_found", message: "not found" }] });

    const subPath = path.slice(3);
    const override = url.searchParams.get("_method");
    const method = req.method === "POST" && override ? override.toUpperCase() : (req.method ?? "GET");
    const raw = await readBody(req, 256 * 1024);

    if (BACKEND_PATHS.test(subPath)) {
      let body: Record<string, unknown> = {};
      if (raw.length > 0) {
        try {
          body = JSON.parse(raw.toString("utf8")) as Record<string, unknown>;
        } catch {
          throw new HttpError(400, "Malformed JSON body");
        }
      }
      const out = await bapi.handle({ method, path: subPath, query: url.searchParams, body, secret: clientTokenOf(req) });
      return sendJson(res, out.status, out.body);
    }

    let body: Record<string, string>;
    try {
      body = parseForm(raw, req.headers["content-type"]);
    } catch {
      throw new HttpError(400, "Malformed body");
    }
    const out = await fapi.handle({
      method,
      path: subPath,
      query: url.searchParams,
      body,
      clientToken: clientTokenOf(req),
      origin: typeof req.headers.origin === "string" ? req.headers.origin : null,
    });
    sendJson(res, out.status, out.body, out.clientToken ? { Authorization: out.clientToken } : {});
  };

  const server: Server = createServer({ cert: opts.tls.cert, key: opts.tls.key }, (req, res) => {
    handle(req, res).catch((err) => {
      const status = err instanceof HttpError ? err.status : 500;
      if (status === 500) console.error("auth: request failed", err);
      if (!res.headersSent) sendJson(res, status, { errors: [{ code: status === 500 ? "internal_error" : "bad_request", message: err instanceof Error ? err.message : String(err) }] });
      else res.end();
    });
  });

  const port = await listen(server, opts.port);
  const host = `127.0.0.1:${port}`;
  const issuer = `https://${host}`;
  const signer = await TokenSigner.create({
    privateKeyPem: opts.sessionPrivateKeyPem,
    publicKeyPem: opts.sessionPublicKeyPem,
    issuer,
    lifetimeSeconds: opts.tokenLifetimeSeconds ?? 60,
  });
  signerRef.current = signer;
  const userCreated: { current: ((userId: string) => Promise<void>) | null } = { current: null };
  fapi = new FrontendApi(store, signer, mailbox, {
    userCreated,
    appName: opts.appName ?? "sundew",
    codeTtlMs: opts.codeTtlMs ?? 10 * 60_000,
    sessionTtlMs: opts.sessionTtlMs ?? 7 * 24 * 3600_000,
    now,
  });
  bapi = new BackendApi(store, signer, opts.secretKey, now);

  return {
    port,
    url: issuer,
    host,
    publishableKey: publishableKeyFor(host),
    mailbox,
    store,
    signer,
    onUserCreated: (listener) => {
      userCreated.current = listener;
    },
    stop: () => closeServer(server as never),
  };
}

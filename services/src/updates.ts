import { createServer, type Server } from "node:https";
import type { IncomingMessage, ServerResponse } from "node:http";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { timingSafeEqual } from "node:crypto";
import { bearerToken, closeServer, isLoopback, listen, readBody, sendJson } from "./http-util.ts";
import { readJsonFile, writeFileAtomic } from "./json-file.ts";
import { JsonLines } from "./collectors/jsonl.ts";
import { minisignKey, minisignSign } from "./minisign.ts";

/** The target key of this platform's packages. */
export const LINUX_TARGET = "linux-x86_64";

export interface Release {
  version: string;
  notes?: string;
  pub_date: string;
  /** Package file name inside the updates folder. */
  file: string;
  /** base64 of the minisign signature file of the package. */
  signature: string;
}

export interface UpdatesOptions {
  port: number;
  dataDir: string;
  tls: { cert: string; key: string };
  minisignPrivateKeyPem: string;
  minisignPublicKey: string;
  /**
   * Turns on "/dev/release" for tools of the developer who holds this secret (sent as a bearer token). The route
   * signs whatever it is given with the update key, so being on this machine is not enough.
   */
  releaseSecret?: string;
}

export interface UpdatesServer {
  port: number;
  url: string;
  /** Signs a package and offers it as the latest release from now on. */
  publish(version: string, pkg: Buffer, notes?: string): Release;
  /** Offers no update any more. */
  withdraw(): void;
  stop(): Promise<void>;
}

function sameSecret(given: string | null, expected: string): boolean {
  const a = Buffer.from(given ?? "");
  const b = Buffer.from(expected);
  return a.length === b.length && timingSafeEqual(a, b);
}

/** One request to the update endpoint or for a package, as `requests.jsonl` in the updates folder records it. */
export interface UpdateRequestRecord {
  at: string;
  path: string;
  userAgent: string;
}

/**
 * The update endpoint: "/api/update" answers 204 or the manifest of the published release; packages are served
 * beside it. Every check and package download is appended to `updates/requests.jsonl` (who asked, in which version).
 */
export async function startUpdatesServer(opts: UpdatesOptions): Promise<UpdatesServer> {
  const folder = join(opts.dataDir, "updates");
  const releaseFile = join(folder, "release.json");
  const key = minisignKey(opts.minisignPrivateKeyPem, opts.minisignPublicKey);
  const requests = new JsonLines(join(folder, "requests.jsonl"));
  let origin = "";

  async function handle(req: IncomingMessage, res: ServerResponse) {
    const url = new URL(req.url ?? "/", "https://localhost");
    if (url.pathname === "/health") return sendJson(res, 200, { status: "ok" });
    if (url.pathname === "/dev/release" && opts.releaseSecret) {
      // Development only: the developer's tools publish (POST, the package as body) or withdraw (DELETE) a release.
      if (!isLoopback(req)) return sendJson(res, 403, { error: "Forbidden" });
      if (!sameSecret(bearerToken(req), opts.releaseSecret)) return sendJson(res, 401, { error: "Unauthorized" });
      if (req.method === "DELETE") {
        api.withdraw();
        return void res.writeHead(204).end();
      }
      if (req.method === "POST") {
        const pkg = await readBody(req, 512 << 20);
        try {
          return sendJson(res, 200, api.publish(url.searchParams.get("version") ?? "", pkg, url.searchParams.get("notes") ?? undefined));
        } catch (err) {
          return sendJson(res, 400, { error: err instanceof Error ? err.message : String(err) });
        }
      }
    }
    const release = readJsonFile<Release | null>(releaseFile, null);
    if (req.method === "GET" && (url.pathname === "/api/update" || url.pathname.startsWith("/packages/"))) {
      const record: UpdateRequestRecord = { at: new Date().toISOString(), path: url.pathname, userAgent: req.headers["user-agent"] ?? "" };
      requests.append(record);
    }
    if (url.pathname === "/api/update" && req.method === "GET") {
      if (!release) return void res.writeHead(204).end();
      const entry = { url: `${origin}/packages/${encodeURIComponent(release.file)}`, signature: release.signature };
      return sendJson(res, 200, { version: release.version, notes: release.notes, pub_date: release.pub_date, platforms: { [LINUX_TARGET]: entry } });
    }
    const m = /^\/packages\/([^/]+)$/.exec(url.pathname);
    if (m && req.method === "GET" && release && decodeURIComponent(m[1]) === release.file && existsSync(join(folder, release.file))) {
      const bytes = readFileSync(join(folder, release.file));
      res.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": String(bytes.length) });
      return res.end(bytes);
    }
    sendJson(res, 404, { error: "Not found" });
  }

  const server: Server = createServer({ cert: opts.tls.cert, key: opts.tls.key }, (req, res) => {
    handle(req, res).catch((err) => sendJson(res, 500, { error: err instanceof Error ? err.message : String(err) }));
  });
  const port = await listen(server as never, opts.port);
  origin = `https://127.0.0.1:${port}`;
  const api: UpdatesServer = {
    port,
    url: origin,
    publish(version, pkg, notes) {
      if (!/^\d+\.\d+\.\d+([-+][0-9A-Za-z.-]+)?$/.test(version)) throw new Error(`Not a semantic version: ${version}`);
      const file = `sundew-notes-${version}-${LINUX_TARGET}.tar.gz`;
      const sig = minisignSign(key, pkg, `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${file}`);
      writeFileAtomic(join(folder, file), pkg);
      const release: Release = { version, notes, pub_date: new Date().toISOString(), file, signature: Buffer.from(sig).toString("base64") };
      writeFileAtomic(releaseFile, JSON.stringify(release));
      return release;
    },
    withdraw() {
      writeFileAtomic(releaseFile, "null");
    },
    stop: () => closeServer(server as never),
  };
  return api;
}

import { createHash } from "node:crypto";
import { createServer, type Server } from "node:http";
import { closeServer, listen, sendJson } from "../http-util.ts";

/** The host of a page address, or null. */
function hostOf(raw: string | null): string | null {
  if (!raw) return null;
  try {
    return new URL(raw).hostname || null;
  } catch {
    return null;
  }
}

/** A round icon with the site's initial in a colour derived from its host. */
export function faviconSvg(host: string | null, size: number): string {
  const name = (host ?? "").replace(/^www\./, "");
  const initial = /^[a-z0-9]/i.test(name) ? name[0].toUpperCase() : "?";
  const hue = host ? createHash("sha256").update(host).digest()[0] * (360 / 256) : 0;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 64 64">` +
    `<circle cx="32" cy="32" r="32" fill="hsl(${hue.toFixed(0)} 55% 45%)"/>` +
    `<text x="32" y="43" font-family="sans-serif" font-size="32" font-weight="700" fill="#fff" text-anchor="middle">${initial}</text>` +
    `</svg>`
  );
}

/** The favicon service: "/s2/favicons?sz=64&domain_url=..." answers an icon for the page's site. */
export async function startFaviconServer(opts: { port: number }): Promise<{ port: number; url: string; stop(): Promise<void> }> {
  const server: Server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://localhost");
    if (url.pathname === "/health") return sendJson(res, 200, { status: "ok" });
    if (url.pathname !== "/s2/favicons" || (req.method !== "GET" && req.method !== "HEAD")) return sendJson(res, 404, { error: "Not found" });
    const size = Math.min(256, Math.max(16, Number(url.searchParams.get("sz")) || 16));
    const body = faviconSvg(hostOf(url.searchParams.get("domain_url") ?? url.searchParams.get("domain")), size);
    res.writeHead(200, {
      "Content-Type": "image/svg+xml",
      "Cache-Control": "public, max-age=86400",
      "Access-Control-Allow-Origin": "*",
      "Content-Security-Policy": "default-src 'none'; style-src 'unsafe-inline'",
    });
    res.end(req.method === "HEAD" ? undefined : body);
  });
  const port = await listen(server, opts.port);
  return { port, url: `http://127.0.0.1:${port}`, stop: () => closeServer(server) };
}

import { mkdtempSync, readFileSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startWebApp, type WebAppServer } from "../src/collectors/analytics.ts";
import { startCrashCollector, type CrashCollector } from "../src/collectors/crash-reports.ts";
import { faviconSvg, startFaviconServer } from "../src/collectors/favicons.ts";

const KEY = "0123456789abcdef0123456789abcdef";

const lines = (file: string) => (existsSync(file) ? readFileSync(file, "utf8").trim().split("\n").filter(Boolean).map((l) => JSON.parse(l)) : []);

describe("crash-report collector", () => {
  let dir: string;
  let crash: CrashCollector;
  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "crash-"));
    crash = await startCrashCollector({ port: 0, dataDir: dir, publicKey: KEY });
  });
  afterAll(async () => {
    await crash.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  const base = () => `http://127.0.0.1:${crash.port}`;
  const envelope = (eventId: string) =>
    [JSON.stringify({ event_id: eventId, dsn: crash.dsn }), JSON.stringify({ type: "event" }), JSON.stringify({ event_id: eventId, message: "boom" })].join("\n");

  it("names its DSN with the key, loopback host and project", () => {
    expect(crash.dsn).toBe(`http://${KEY}@127.0.0.1:${crash.port}/1`);
  });

  it.each([
    ["an envelope with the key in the query", "/api/1/envelope/?sentry_key=" + KEY, {}, (id: string) => Buffer.from(envelope(id)), 200],
    ["a gzip envelope with the key in the auth header", "/api/1/envelope/", { "x-sentry-auth": `Sentry sentry_version=7, sentry_key=${KEY}`, "content-encoding": "gzip" }, (id: string) => gzipSync(envelope(id)), 200],
    ["a store post", "/api/1/store/?sentry_key=" + KEY, {}, (id: string) => Buffer.from(JSON.stringify({ event_id: id, message: "boom" })), 200],
    ["a wrong key", "/api/1/envelope/?sentry_key=ffffffffffffffffffffffffffffffff", {}, (id: string) => Buffer.from(envelope(id)), 403],
    ["no key", "/api/1/envelope/", {}, (id: string) => Buffer.from(envelope(id)), 403],
    ["another project", "/api/2/envelope/?sentry_key=" + KEY, {}, (id: string) => Buffer.from(envelope(id)), 404],
  ])("%s", async (_name, path, headers, body, status) => {
    const id = crypto.randomUUID().replace(/-/g, "");
    const res = await fetch(base() + path, { method: "POST", headers: { "content-type": "text/plain;charset=UTF-8", origin: "app://localhost", ...headers }, body: body(id) });
    expect(res.status).toBe(status);
    const recorded = lines(crash.file).filter((l) => JSON.stringify(l).includes(id));
    if (status === 200) {
      expect(res.headers.get("access-control-allow-origin")).toBe("app://localhost");
      expect(recorded).toHaveLength(1);
      expect(JSON.stringify(recorded[0])).toContain('"message":"boom"');
    } else expect(recorded).toHaveLength(0);
  });

  it("keeps binary items of an envelope by their declared length", async () => {
    const binary = Buffer.from([0, 1, 2, 10, 255, 10, 7]);
    const body = Buffer.concat([
      Buffer.from(`${JSON.stringify({ event_id: "bin" })}\n${JSON.stringify({ type: "replay_recording", length: binary.length })}\n`),
      binary,
      Buffer.from(`\n${JSON.stringify({ type: "event" })}\n${JSON.stringify({ event_id: "bin", message: "after binary" })}\n`),
    ]);
    const res = await fetch(`${base()}/api/1/envelope/?sentry_key=${KEY}`, { method: "POST", body });
    expect(res.status).toBe(200);
    const items = lines(crash.file).filter((l) => l.envelope?.event_id === "bin").map((l) => l.item);
    expect(items).toEqual([
      { header: { type: "replay_recording", length: 7 }, payload: { binaryBytes: 7 } },
      { header: { type: "event" }, payload: { event_id: "bin", message: "after binary" } },
    ]);
  });
});

describe("web application origin with the analytics proxy", () => {
  let dir: string;
  let web: WebAppServer;
  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "web-"));
    web = await startWebApp({ port: 0, dataDir: dir });
  });
  afterAll(async () => {
    await web.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  const batch = (marker: string) => [{ event: "$pageview", properties: { marker } }, { event: "clicked", properties: { marker } }];

  it.each([
    ["gzip-js batch", "/vedo/e/?compression=gzip-js", "text/plain", (m: string) => gzipSync(JSON.stringify(batch(m)))],
    ["base64 form field", "/vedo/e/", "application/x-www-form-urlencoded", (m: string) => Buffer.from(`data=${encodeURIComponent(Buffer.from(JSON.stringify(batch(m))).toString("base64"))}`)],
    ["plain JSON batch object", "/vedo/batch/", "application/json", (m: string) => Buffer.from(JSON.stringify({ batch: batch(m) }))],
  ])("records each event of a %s", async (_name, path, type, body) => {
    const marker = crypto.randomUUID();
    const res = await fetch(web.url + path, { method: "POST", headers: { "content-type": type, origin: "app://localhost" }, body: body(marker) });
    expect(res.status).toBe(200);
    expect(res.headers.get("access-control-allow-origin")).toBe("app://localhost");
    const events = lines(web.file).filter((l) => l.event?.properties?.marker === marker).map((l) => l.event.event);
    expect(events).toEqual(["$pageview", "clicked"]);
  });

  it("answers the client's configuration request without feature flags or recording", async () => {
    const res = await fetch(`${web.url}/vedo/flags/?v=2&config=true`, { method: "POST", body: "{}" });
    expect(await res.json()).toMatchObject({ featureFlags: {}, sessionRecording: false });
  });

  it("refuses a body it cannot decode", async () => {
    const res = await fetch(`${web.url}/vedo/e/?compression=gzip-js`, { method: "POST", body: "not gzip" });
    expect(res.status).toBe(400);
  });
});

describe("favicon service", () => {
  it.each([
    ["https://www.example.com/page", "E"],
    ["https://docs.rs/serde", "D"],
    ["not a url", "?"],
    ["https://-.example/", "?"],
  ])("draws the initial of %s", (url, initial) => {
    let host: string | null = null;
    try {
      host = new URL(url).hostname;
    } catch {
      host = null;
    }
    expect(faviconSvg(host, 64)).toContain(`>${initial}</text>`);
  });

  it("answers the favicon path and query with an image", async () => {
    const server = await startFaviconServer({ port: 0 });
    try {
      const res = await fetch(`${server.url}/s2/favicons?sz=64&domain_url=${encodeURIComponent("https://www.example.com/a?b=1")}`);
      expect(res.status).toBe(200);
      expect(res.headers.get("content-type")).toBe("image/svg+xml");
      const svg = await res.text();
      expect(svg).toContain('width="64"');
      expect(svg).toContain(">E</text>");
      expect((await fetch(`${server.url}/favicon.ico`)).status).toBe(404);
    } finally {
      await server.stop();
    }
  });
});

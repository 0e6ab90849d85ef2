import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { describeHtml, DescribeError, fetchDescription, parseFetchableUrl } from "../src/backend/web-content.ts";

describe("page descriptions", () => {
  it.each([
    ["a description meta tag", '<head><meta name="description" content="Plain words"></head>', "Plain words"],
    ["Open Graph, attributes in any order", "<meta content='From OG' property=\"og:description\">", "From OG"],
    ["the plain tag before Open Graph", '<meta property="og:description" content="og"><meta name="Description" content="plain">', "plain"],
    ["entities decoded and spaces folded", '<meta name="description" content="Fish &amp; chips\n   &#8212; &quot;fresh&quot;">', 'Fish & chips — "fresh"'],
    ["the title when no description", "<title> The  Title </title>", "The Title"],
    ["an empty description falls back to the title", '<meta name="description" content="  "><title>T</title>', "T"],
    ["nothing at all", "<p>body</p>", ""],
  ])("%s", (_name, html, expected) => {
    expect(describeHtml(html)).toBe(expected);
  });

  it.each([
    ["https://example.com/a", true],
    ["http://127.0.0.1:8080/", true],
    ["file:///etc/passwd", false],
    ["javascript:alert(1)", false],
    ["ftp://example.com/", false],
    ["/relative", false],
    [null, false],
  ])("fetches %s: %s", (raw, ok) => {
    expect(parseFetchableUrl(raw) !== null).toBe(ok);
  });
});

describe("fetching a page", () => {
  let server: Server;
  let base: string;
  beforeAll(async () => {
    server = createServer((req, res) => {
      switch (req.url) {
        case "/page":
          res.writeHead(200, { "content-type": "text/html" }).end('<html><head><meta name="description" content="A page"></head></html>');
          return;
        case "/hop":
          res.writeHead(302, { location: "/page" }).end();
          return;
        case "/to-file":
          res.writeHead(302, { location: "file:///etc/passwd" }).end();
          return;
        case "/loop":
          res.writeHead(302, { location: "/loop" }).end();
          return;
        case "/image":
          res.writeHead(200, { "content-type": "image/png" }).end(Buffer.alloc(100));
          return;
        case "/missing":
          res.writeHead(404).end();
          return;
        case "/huge":
          res.writeHead(200, { "content-type": "text/html" });
          res.write('<meta name="description" content="Head first">');
          // Far more than the size limit; the reader stops early.
          for (let i = 0; i < 64; i++) res.write("x".repeat(64 * 1024));
          res.end();
          return;
        case "/silent":
          return; // never answers
      }
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => {
    server.closeAllConnections();
    server.close();
  });

  // Only the silent page waits for the time limit; the others have ample time even on a busy machine.
  const limits = (path: string) => ({ timeoutMs: path === "/silent" ? 300 : 15_000, maxBytes: 64 * 1024, maxRedirects: 3 });
  const outcome = (path: string) =>
    fetchDescription(new URL(base + path), limits(path)).then(
      (d) => `description: ${d}`,
      (e) => (e instanceof DescribeError ? `error: ${e.message}` : `unexpected: ${e}`),
    );

  it.each([
    ["/page", "description: A page"],
    ["/hop", "description: A page"],
    ["/to-file", "error: Redirect to an address that is not http(s)"],
    ["/loop", "error: Too many redirects"],
    ["/image", "description: "],
    ["/missing", "error: The page answered 404"],
    ["/huge", "description: Head first"],
    ["/silent", "error: The page took too long to answer"],
  ])("%s", async (path, expected) => {
    expect(await outcome(path)).toBe(expected);
  });
});

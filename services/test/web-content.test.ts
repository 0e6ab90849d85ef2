import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addressKind } from "../src/backend/public-address.ts";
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
    ["a numeric reference beyond Unicode", '<meta name="description" content="a &#99999999; b">', "a \uFFFD b"],
    ["references to no character", "<title>&#x110000;|&#0;|&#xD800;</title>", "\uFFFD|\uFFFD|\uFFFD"],
    ["a title that is never closed", "<head><title>Open ended", "Open ended"],
    ["upper-case tags and attributes", '<META NAME="DESCRIPTION" CONTENT="Loud">', "Loud"],
    ["a twitter description alone", '<meta name="twitter:description" content="Bird">', "Bird"],
  ])("%s", (_name, html, expected) => {
    expect(describeHtml(html)).toBe(expected);
  });

  // Each page is 1 MiB of what made a pattern-matching scan backtrack; the whole scan of each took tens of
  // seconds before. The bound is generous for a loaded machine; bench/web-content.ts prints the real figures.
  it.each([
    ["unclosed meta tags", "<meta content=", ""],
    ["unclosed quoted meta tags", '<meta name="description" content="x', ""],
    ["title openings", "<title>", null],
    ["comment openings", "<!--", ""],
    ["character reference openings", "&#", ""],
    ["a description after the noise", "<p>a</p>", "Found"],
  ])("describes 1 MiB of %s in linear time", (_name, unit, expected) => {
    const noise = unit.repeat(Math.ceil((1 << 20) / unit.length));
    const html = expected === "Found" ? `${noise}<meta name="description" content="Found">` : noise;
    const started = performance.now();
    const description = describeHtml(html);
    expect(performance.now() - started).toBeLessThan(5_000);
    if (expected !== null) expect(description).toBe(expected);
    else expect(description.length).toBeLessThanOrEqual(1000);
  });

  it.each([
    ["8.8.8.8", "public"],
    ["93.184.216.34", "public"],
    ["127.0.0.1", "loopback"],
    ["127.255.0.9", "loopback"],
    ["0.0.0.0", "other"],
    ["10.1.2.3", "other"],
    ["100.64.0.1", "other"],
    ["169.254.169.254", "other"],
    ["172.16.0.1", "other"],
    ["172.31.255.255", "other"],
    ["172.32.0.1", "public"],
    ["192.0.2.1", "other"],
    ["192.168.1.1", "other"],
    ["198.18.0.1", "other"],
    ["224.0.0.1", "other"],
    ["255.255.255.255", "other"],
    ["::1", "loopback"],
    ["[::1]", "loopback"],
    ["::", "other"],
    ["::ffff:127.0.0.1", "loopback"],
    ["::ffff:7f00:1", "loopback"],
    ["::ffff:10.0.0.1", "other"],
    ["::ffff:8.8.8.8", "public"],
    ["::127.0.0.1", "other"],
    ["64:ff9b::808:808", "public"],
    ["64:ff9b::7f00:1", "other"],
    ["fe80::1%eth0", "other"],
    ["fc00::1", "other"],
    ["fd12:3456::1", "other"],
    ["ff02::1", "other"],
    ["2001:db8::1", "other"],
    ["2002:7f00:1::1", "other"],
    ["2606:4700:4700::1111", "public"],
    ["localhost", "other"],
    ["", "other"],
  ])("address %s is %s", (ip, kind) => {
    expect(addressKind(ip)).toBe(kind);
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
  let port: number;
  let requests = 0;
  beforeAll(async () => {
    server = createServer((req, res) => {
      requests++;
      switch (req.url) {
        case "/page":
          res.writeHead(200, { "content-type": "text/html" }).end('<html><head><meta name="description" content="A page"></head></html>');
          return;
        case "/hop":
          res.writeHead(302, { location: "/page" }).end();
          return;
        case "/to-metadata":
          res.writeHead(302, { location: "http://169.254.169.254/latest/meta-data/" }).end();
          return;
        case "/to-private":
          res.writeHead(302, { location: "http://10.0.0.1/" }).end();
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
    port = (server.address() as AddressInfo).port;
    base = `http://127.0.0.1:${port}`;
  });
  afterAll(() => {
    server.closeAllConnections();
    server.close();
  });

  // Only the silent page waits for the time limit; the others have ample time even on a busy machine.
  const limits = (path: string) => ({ timeoutMs: path === "/silent" ? 300 : 15_000, maxBytes: 64 * 1024, maxRedirects: 3 });
  const outcome = (path: string, origin = base, allowLoopback = true) =>
    fetchDescription(new URL(origin + path), limits(path), { allowLoopback }).then(
      (d) => `description: ${d}`,
      (e) => (e instanceof DescribeError ? `error: ${e.message}` : `unexpected: ${e}`),
    );

  it.each([
    ["/page", "description: A page"],
    ["/hop", "description: A page"],
    ["/to-metadata", "error: Only pages at public addresses can be described"],
    ["/to-private", "error: Only pages at public addresses can be described"],
    ["/to-file", "error: Redirect to an address that is not http(s)"],
    ["/loop", "error: Too many redirects"],
    ["/image", "description: "],
    ["/missing", "error: The page answered 404"],
    ["/huge", "description: Head first"],
    ["/silent", "error: The page took too long to answer"],
  ])("%s", async (path, expected) => {
    expect(await outcome(path)).toBe(expected);
  });

  // Outside the test setting no spelling of this machine reaches the page server; a name is refused on the
  // address it resolves to, before any connection.
  it.each([
    (p: number) => `http://127.0.0.1:${p}`,
    (p: number) => `http://localhost:${p}`,
    (p: number) => `http://LocalHost:${p}`,
    (p: number) => `http://[::1]:${p}`,
    (p: number) => `http://127.1:${p}`,
    (p: number) => `http://0.0.0.0:${p}`,
    (p: number) => `http://0x7f.0.0.1:${p}`,
    (p: number) => `http://2130706433:${p}`,
    (p: number) => `http://[::ffff:127.0.0.1]:${p}`,
    (p: number) => `http://[::ffff:7f00:1]:${p}`,
    (p: number) => `https://127.0.0.1:${p}`,
  ])("refuses %s without the test setting", async (origin) => {
    const before = requests;
    expect(await outcome("/page", origin(port), false)).toBe("error: Only pages at public addresses can be described");
    expect(requests).toBe(before);
  });
});

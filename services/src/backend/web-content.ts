import { lookup as dnsLookup, type LookupAddress } from "node:dns";
import { isIP, type LookupFunction } from "node:net";
import { Parser } from "htmlparser2";
import { Agent, fetch, type Response } from "undici";
import { mayConnect } from "./public-address.ts";

/** Limits of a link-description fetch. */
export interface FetchLimits {
  timeoutMs: number;
  maxBytes: number;
  maxRedirects: number;
}

export const DEFAULT_LIMITS: FetchLimits = { timeoutMs: 5000, maxBytes: 1 << 20, maxRedirects: 5 };

/** A failure to describe a page, with the message the envelope carries. */
export class DescribeError extends Error {}

const NOT_PUBLIC = "Only pages at public addresses can be described";

/** Raised by the connection's name lookup for a name that resolves to an address the describer may not reach. */
class NotPublicAddress extends Error {
  readonly code = "ENOTPUBLIC";
}

/**
 * The name lookup of every connection the describer opens: all addresses of the name are checked, and the
 * connection goes to a checked one, so a name cannot resolve to one address for a check and another to connect.
 */
function checkedLookup(allowLoopback: boolean): LookupFunction {
  return (hostname, options, callback) => {
    const family = options.family === "IPv4" ? 4 : options.family === "IPv6" ? 6 : (options.family ?? 0);
    dnsLookup(hostname, { family, all: true }, (err, addresses: LookupAddress[]) => {
      if (err) return callback(err, []);
      if (addresses.length === 0 || addresses.some((a) => !mayConnect(a.address, allowLoopback))) {
        return callback(new NotPublicAddress(hostname), []);
      }
      if (options.all) callback(null, addresses);
      else callback(null, addresses[0].address, addresses[0].family);
    });
  };
}

function refusedAddress(err: unknown): boolean {
  for (let e = err as { cause?: unknown; code?: unknown } | undefined, depth = 0; e && depth < 5; e = e.cause as typeof e, depth++) {
    if (e instanceof NotPublicAddress || e.code === "ENOTPUBLIC") return true;
  }
  return false;
}

/** Only absolute http(s) addresses are fetched. */
export function parseFetchableUrl(raw: string | null): URL | null {
  if (!raw || !URL.canParse(raw)) return null;
  const url = new URL(raw);
  return url.protocol === "http:" || url.protocol === "https:" ? url : null;
}

/**
 * The page's description: its description meta tag (plain, Open Graph or Twitter), else its title. One pass of
 * an HTML tokenizer, so the time grows with the page's length alone whatever the page holds; character
 * references are decoded by it, one outside Unicode's range as U+FFFD.
 */
export function describeHtml(html: string): string {
  const wanted = ["description", "og:description", "twitter:description"];
  const found = new Map<string, string>();
  let title: string | null = null;
  let inTitle = false;
  const parser = new Parser(
    {
      onopentag(name, attribs) {
        if (name === "title" && title === null) {
          inTitle = true;
          title = "";
        }
        if (name !== "meta") return;
        const key = (attribs.name ?? attribs.property)?.toLowerCase();
        if (key && attribs.content !== undefined && wanted.includes(key) && !found.has(key)) found.set(key, attribs.content);
      },
      ontext(text) {
        if (inTitle) title += text;
      },
      onclosetag(name) {
        if (name === "title") inTitle = false;
      },
    },
    { decodeEntities: true, lowerCaseTags: true, lowerCaseAttributeNames: true },
  );
  parser.end(html);
  const description = wanted.map((k) => found.get(k)).find((v) => v && v.trim());
  return (description ?? title ?? "").replace(/\s+/g, " ").trim().slice(0, 1000);
}

async function readLimited(res: Response, maxBytes: number): Promise<string> {
  const reader = res.body?.getReader();
  if (!reader) return "";
  const chunks: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.byteLength;
    if (size > maxBytes) {
      // Enough to find the head of a page; the rest is not read.
      chunks.push(value.subarray(0, value.byteLength - (size - maxBytes)));
      await reader.cancel();
      break;
    }
    chunks.push(value);
  }
  return new TextDecoder().decode(Buffer.concat(chunks));
}

/** Refuses an address whose host is an IP address the describer may not reach; names are checked when resolved. */
function requireReachableHost(url: URL, allowLoopback: boolean): void {
  const host = url.hostname.startsWith("[") ? url.hostname.slice(1, -1) : url.hostname;
  if (isIP(host) && !mayConnect(host, allowLoopback)) throw new DescribeError(NOT_PUBLIC);
}

export interface FetchPolicy {
  /** Lets loopback pages be described: set only by the tests and the end-to-end harness for their own page servers. */
  allowLoopback?: boolean;
}

/**
 * Fetches a page within the limits and returns its description. Every hop, redirects included, must be
 * http(s) and reach a public unicast address, checked on the address the connection actually uses.
 */
export async function fetchDescription(start: URL, limits: FetchLimits = DEFAULT_LIMITS, policy: FetchPolicy = {}): Promise<string> {
  const allowLoopback = policy.allowLoopback ?? false;
  const signal = AbortSignal.timeout(limits.timeoutMs);
  const dispatcher = new Agent({ connect: { lookup: checkedLookup(allowLoopback) } });
  let url = start;
  try {
    for (let hop = 0; ; hop++) {
      requireReachableHost(url, allowLoopback);
      const res = await fetch(url, {
        dispatcher,
        redirect: "manual",
        signal,
        headers: { accept: "text/html,application/xhtml+xml;q=0.9,*/*;q=0.1", "user-agent": "sundew-link-preview/0.4" },
      });
      if (res.status >= 300 && res.status < 400 && res.headers.get("location")) {
        await res.body?.cancel();
        if (hop >= limits.maxRedirects) throw new DescribeError("Too many redirects");
        const next = parseFetchableUrl(new URL(res.headers.get("location")!, url).href);
        if (!next) throw new DescribeError("Redirect to an address that is not http(s)");
        url = next;
        continue;
      }
      if (!res.ok) {
        await res.body?.cancel();
        throw new DescribeError(`The page answered ${res.status}`);
      }
      const type = res.headers.get("content-type") ?? "";
      if (type && !/html|xml|text\/plain/i.test(type)) {
        await res.body?.cancel();
        return "";
      }
      return describeHtml(await readLimited(res, limits.maxBytes));
    }
  } catch (err) {
    if (err instanceof DescribeError) throw err;
    if (refusedAddress(err)) throw new DescribeError(NOT_PUBLIC);
    if ((err as Error)?.name === "TimeoutError" || signal.aborted) throw new DescribeError("The page took too long to answer");
    throw new DescribeError("The page could not be fetched");
  } finally {
    void dispatcher.close();
  }
}

/** Limits of a link-description fetch. */
export interface FetchLimits {
  timeoutMs: number;
  maxBytes: number;
  maxRedirects: number;
}

export const DEFAULT_LIMITS: FetchLimits = { timeoutMs: 5000, maxBytes: 1 << 20, maxRedirects: 5 };

/** A failure to describe a page, with the message the envelope carries. */
export class DescribeError extends Error {}

/** Only absolute http(s) addresses are fetched. */
export function parseFetchableUrl(raw: string | null): URL | null {
  if (!raw || !URL.canParse(raw)) return null;
  const url = new URL(raw);
  return url.protocol === "http:" || url.protocol === "https:" ? url : null;
}

const ENTITIES: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", "#39": "'", nbsp: " " };

function decodeEntities(text: string): string {
  return text
    .replace(/&#x([0-9a-f]+);/gi, (_, hex) => String.fromCodePoint(parseInt(hex, 16)))
    .replace(/&#(\d+);/g, (_, dec) => String.fromCodePoint(Number(dec)))
    .replace(/&([a-z#0-9]+);/gi, (whole, name: string) => ENTITIES[name.toLowerCase()] ?? whole);
}

function attribute(tag: string, name: string): string | null {
  const match = new RegExp(`\\b${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s>]+))`, "i").exec(tag);
  return match ? (match[1] ?? match[2] ?? match[3] ?? "") : null;
}

/** The page's description: its description meta tag (plain, Open Graph or Twitter), else its title. */
export function describeHtml(html: string): string {
  const wanted = ["description", "og:description", "twitter:description"];
  const found = new Map<string, string>();
  for (const tag of html.match(/<meta\b[^>]*>/gi) ?? []) {
    const key = (attribute(tag, "name") ?? attribute(tag, "property"))?.toLowerCase();
    const content = attribute(tag, "content");
    if (key && content !== null && wanted.includes(key) && !found.has(key)) found.set(key, content);
  }
  const description = wanted.map((k) => found.get(k)).find((v) => v && v.trim());
  const title = /<title[^>]*>([\s\S]*?)<\/title>/i.exec(html)?.[1];
  return decodeEntities((description ?? title ?? "").replace(/\s+/g, " ").trim()).slice(0, 1000);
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

/** Fetches a page within the limits (each redirect re-checked as http(s)) and returns its description. */
export async function fetchDescription(start: URL, limits: FetchLimits = DEFAULT_LIMITS): Promise<string> {
  const signal = AbortSignal.timeout(limits.timeoutMs);
  let url = start;
  try {
    for (let hop = 0; ; hop++) {
      const res = await fetch(url, {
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
    if ((err as Error)?.name === "TimeoutError" || signal.aborted) throw new DescribeError("The page took too long to answer");
    throw new DescribeError("The page could not be fetched");
  }
}

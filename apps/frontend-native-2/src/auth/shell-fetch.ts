/** The page's way into the shell: a named command with JSON arguments, answered by a promise. */
export type ShellInvoke = <T = unknown>(cmd: string, args?: Record<string, unknown>) => Promise<T>;

/** What the HTTP plug-in answers to `fetch_send`: status line and headers of the response. */
interface ShellResponseHead {
  status: number;
  statusText?: string;
  url?: string;
  headers: [string, string][];
  rid: number;
}

// Statuses whose response must not carry a body (the Response constructor refuses one).
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

function requestBodyBytes(body: BodyInit | null | undefined): Promise<number[] | null> | number[] | null {
  if (body === null || body === undefined) return null;
  if (typeof body === "string") return Array.from(new TextEncoder().encode(body));
  if (body instanceof URLSearchParams) return Array.from(new TextEncoder().encode(body.toString()));
  if (body instanceof ArrayBuffer) return Array.from(new Uint8Array(body));
  if (ArrayBuffer.isView(body)) return Array.from(new Uint8Array(body.buffer, body.byteOffset, body.byteLength));
  if (body instanceof Blob) return body.arrayBuffer().then((buffer) => Array.from(new Uint8Array(buffer)));
  throw new TypeError("Unsupported request body for a shell HTTP request");
}

function responseBodyBytes(raw: unknown): Uint8Array {
  if (raw instanceof ArrayBuffer) return new Uint8Array(raw);
  if (ArrayBuffer.isView(raw)) return new Uint8Array(raw.buffer, raw.byteOffset, raw.byteLength);
  if (Array.isArray(raw)) return Uint8Array.from(raw as number[]);
  if (typeof raw === "string") return new TextEncoder().encode(raw);
  if (raw === null || raw === undefined) return new Uint8Array();
  throw new TypeError("The shell answered a response body of an unknown form");
}

function abortError(): DOMException {
  return new DOMException("The request was aborted", "AbortError");
}

/**
 * A `fetch` that sends the request through the shell's HTTP plug-in
 * (`fetch` -> `fetch_send` -> `fetch_read_body`), so it leaves the web view's
 * cookie jar and CORS rules behind; an abort signal cancels the request in the shell.
 */
export function createShellFetch(invoke: ShellInvoke): typeof fetch {
  return async (input, init) => {
    const request = input instanceof Request ? input : undefined;
    const url = request ? request.url : input.toString();
    const method = (init?.method ?? request?.method ?? "GET").toUpperCase();
    const headers = new Headers(init?.headers ?? request?.headers);
    const signal = init?.signal ?? request?.signal ?? undefined;
    const body = init?.body !== undefined ? init.body : request ? await request.arrayBuffer() : null;
    if (signal?.aborted) throw abortError();

    const data = await requestBodyBytes(body);
    const rid = await invoke<number>("plugin:http|fetch", {
      clientConfig: { method, url, headers: [...headers.entries()], data },
    });
    const cancel = () => {
      void invoke("plugin:http|fetch_cancel", { rid }).catch(() => undefined);
    };
    signal?.addEventListener("abort", cancel, { once: true });
    try {
      const head = await invoke<ShellResponseHead>("plugin:http|fetch_send", { rid });
      if (signal?.aborted) throw abortError();
      const bytes = responseBodyBytes(await invoke("plugin:http|fetch_read_body", { rid: head.rid }));
      if (signal?.aborted) throw abortError();
      const responseBody = NULL_BODY_STATUSES.has(head.status) ? null : bytes;
      const response = new Response(responseBody as BodyInit | null, {
        status: head.status,
        statusText: head.statusText ?? "",
        headers: head.headers,
      });
      if (head.url) Object.defineProperty(response, "url", { value: head.url });
      return response;
    } finally {
      signal?.removeEventListener("abort", cancel);
    }
  };
}

/**
 * Replaces the page's global `fetch` with one that sends requests for `origin`
 * through `routed` and every other request through the original `fetch`.
 * Returns a function that puts the original back.
 */
export function routeOriginThrough(origin: string, routed: typeof fetch, target: typeof globalThis = globalThis): () => void {
  const original = target.fetch;
  const routedFetch: typeof fetch = (input, init) => {
    const url = input instanceof Request ? input.url : input.toString();
    let requestOrigin: string | undefined;
    try {
      requestOrigin = new URL(url, target.location?.href).origin;
    } catch {
      requestOrigin = undefined;
    }
    return requestOrigin === origin ? routed(input, init) : original.call(target, input, init);
  };
  target.fetch = routedFetch;
  return () => {
    if (target.fetch === routedFetch) target.fetch = original;
  };
}

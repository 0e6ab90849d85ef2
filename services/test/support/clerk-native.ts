import { createRequire } from "node:module";
import { Window } from "happy-dom";

const require = createRequire(import.meta.url);

// Loads unmodified clerk-js in Node the way the page's initClerk runs it: non-browser mode, requests
// without cookies carrying the stored client authorization value, which each response may replace.

export interface NativeClerk {
  // The loaded clerk-js instance (typed loosely: the SDK's types are not needed here).
  clerk: any;
  clientToken(): string | null;
  restore(): void;
}

export async function loadNativeClerk(publishableKey: string, frontendHost: string, initialToken: string | null = null): Promise<NativeClerk> {
  // The page's window (the SDK reads its location and navigator); requests still use Node's fetch.
  const g = globalThis as any;
  const hadWindow = "window" in g;
  if (!hadWindow) g.window = new Window({ url: "http://localhost/" });
  let token = initialToken;
  const realFetch = globalThis.fetch;
  globalThis.fetch = (async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url);
    const headers = new Headers(init?.headers);
    // Only the SDK's own calls carry the client value; anything already authorised passes untouched.
    if (url.host !== frontendHost || headers.has("authorization")) return realFetch(input, init);
    url.searchParams.set("_is_native", "1");
    if (token) headers.set("authorization", token);
    const res = await realFetch(url, { ...init, headers, credentials: "omit" });
    const returned = res.headers.get("authorization");
    if (returned) token = returned;
    return res;
  }) as typeof fetch;

  // A fresh copy of the SDK per instance: it keeps its client and environment in module-level singletons.
  const entry = require.resolve("@clerk/clerk-js/dist/clerk.headless.js");
  delete require.cache[entry];
  const { Clerk } = require(entry);
  const clerk = new Clerk(publishableKey);
  const navigations: string[] = [];
  await clerk.load({
    standardBrowser: false,
    telemetry: false,
    routerPush: (to: string) => void navigations.push(to),
    routerReplace: (to: string) => void navigations.push(to),
  });
  return {
    clerk,
    clientToken: () => token,
    restore: () => {
      globalThis.fetch = realFetch;
      if (!hadWindow) {
        g.window.happyDOM?.abort?.();
        delete g.window;
      }
    },
  };
}

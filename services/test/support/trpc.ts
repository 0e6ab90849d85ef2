import { createTRPCClient, httpBatchStreamLink } from "@trpc/client";
import type { AppRouter } from "../../src/backend/router.ts";

/** The typed client as the page builds it: batched streaming HTTP, a bearer token per request. */
export function trpcClient(backendUrl: string, token: () => string | null, fetchImpl: typeof fetch = fetch) {
  return createTRPCClient<AppRouter>({
    links: [
      httpBatchStreamLink({
        url: `${backendUrl}/trpc`,
        fetch: fetchImpl,
        headers: () => {
          const t = token();
          return t ? { authorization: `Bearer ${t}` } : {};
        },
      }),
    ],
  });
}

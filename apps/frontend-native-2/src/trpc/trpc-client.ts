import { createTRPCClient, httpBatchStreamLink, loggerLink, splitLink, TRPCClientError, type LoggerLinkOptions, type TRPCClient } from "@trpc/client";
import { observable } from "@trpc/server/observable";
import type { AppRouter } from "@/trpc/app-router";
import { ENVIRONMENT, TRPC_URL } from "@/env";

/** The active session's token, or nothing without a session. */
export type TokenSource = () => Promise<string | null | undefined>;

interface PageClerk {
  session?: { getToken(): Promise<string | null> } | null;
}

/** The token of the page-wide authentication client's active session (no template). */
export const pageSessionToken: TokenSource = async () => {
  const clerk = (globalThis as { Clerk?: PageClerk }).Clerk;
  return (await clerk?.session?.getToken()) ?? null;
};

export interface TrpcClientOptions {
  url?: string;
  getToken?: TokenSource;
  fetch?: typeof fetch;
  /** The build's environment; only the development build logs the operations' inputs and results. */
  environment?: string;
}

/** The bearer header for one request: asked anew each time, left out without a token. */
export async function authorizationHeaders(getToken: TokenSource): Promise<Record<string, string>> {
  const token = await getToken();
  return token ? { authorization: `Bearer ${token}` } : {};
}

/**
 * The console line of an operation outside the development build: its type, number, procedure and outcome
 * (with the error code of a failure), never its input or result, which carry e-mail addresses and names.
 */
export const outcomeLogger: NonNullable<LoggerLinkOptions<AppRouter>["logger"]> = (op) => {
  const head = `${op.type} #${op.id} ${op.path}`;
  if (op.direction === "up") return console.log(`>> ${head}`);
  const failed = op.result instanceof Error || "error" in op.result.result;
  if (!failed) return console.log(`<< ${head} ok (${op.elapsedMs} ms)`);
  const code = op.result instanceof TRPCClientError ? (op.result.data as { code?: unknown } | undefined)?.code : undefined;
  console.error(`<< ${head} failed${typeof code === "string" ? ` ${code}` : ""} (${op.elapsedMs} ms)`);
};

/**
 * The typed RPC client of the back end: every operation logged to the console (in full only in the
 * development build), queries and mutations batched per event-loop turn over the streaming HTTP link.
 * Nothing is retried.
 */
export function getTrpcClient(options: TrpcClientOptions = {}): TRPCClient<AppRouter> {
  const getToken = options.getToken ?? pageSessionToken;
  const batchLink = httpBatchStreamLink<AppRouter>({
    url: options.url ?? TRPC_URL,
    headers: () => authorizationHeaders(getToken),
    fetch: options.fetch,
  });
  return createTRPCClient<AppRouter>({
    links: [
      (options.environment ?? ENVIRONMENT) === "dev" ? loggerLink() : loggerLink({ logger: outcomeLogger }),
      splitLink({
        condition: (op) => op.type === "subscription",
        // No screen subscribes to anything; a subscription fails plainly instead of finding no link.
        true: () => () =>
          observable((observer) => {
            observer.error(TRPCClientError.from(new Error("Subscriptions are not supported by this client")));
          }),
        false: batchLink,
      }),
    ],
  });
}

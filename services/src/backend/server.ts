import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { createClerkClient } from "@clerk/backend";
import { createHTTPHandler } from "@trpc/server/adapters/standalone";
import { parseOrgPublicMetadata, parseUserPublicMetadata } from "@sundew/shared-model";
import { z } from "zod";
import { applyCors, closeServer, HttpError, isLoopback, listen, readJson, sendJson } from "../http-util.ts";
import { callerFrom, type TokenVerification } from "./caller.ts";
import { ChatModelSwitch, ChatRunFaults, carriesSecret } from "./chat-faults.ts";
import { ChatRunner, ChatRunRefused } from "./chat-run.ts";
import { Directory } from "./directory.ts";
import type { ChatModel } from "./model.ts";
import { BuiltInModel } from "./model-builtin.ts";
import { EndpointModel, endpointModelFromEnv } from "./model-openai.ts";
import { KeyedLock } from "./keyed-lock.ts";
import { PendingInvitations } from "./pending-invitations.ts";
import { appRouter, settlePendingInvitations } from "./router.ts";
import { DEFAULT_LIMITS, DescribeError, fetchDescription, parseFetchableUrl, type FetchLimits } from "./web-content.ts";
import { startJazzWorker, type JazzWorker } from "./worker.ts";
import { WorkspaceRecords } from "./workspaces.ts";

export interface BackendOptions {
  port: number;
  /** The authentication stand-in: its Backend API and the issuer of session tokens. */
  authUrl: string;
  secretKey: string;
  /** Public key (PEM) of the session tokens. */
  jwtKey: string;
  /** The local sync server the back end's account connects to. */
  syncUrl: string;
  dataDir: string | null;
  fetchLimits?: FetchLimits;
  /** Lets link descriptions reach loopback pages: set only by the tests and the end-to-end harness, for their own page servers. */
  describeLoopback?: boolean;
  /** The model of chat runs; default: the endpoint configured in the environment, else the built-in model. */
  chatModel?: ChatModel;
  /** Pause between streamed pieces of a reply's text. */
  streamPauseMs?: number;
  /** How long a call waits for the caller's new sync account to be recorded and synced; default 30 s. */
  accountWaitMs?: number;
}

export interface BackendServer {
  port: number;
  url: string;
  worker: JazzWorker;
  records: WorkspaceRecords;
  /** Gives a new user the invitations that waited for its addresses; the authentication stand-in calls it at sign-up. */
  settleInvitations(userId: string): Promise<void>;
  runsInProgress(): Promise<void>[];
  stop(): Promise<void>;
}

const DEFAULT_ACCOUNT_WAIT_MS = 30_000;

const RunChatInput = z.object({ chatId: z.string().min(1).max(200), workspaceId: z.string().min(1).max(200), replyMessageId: z.string().min(1).max(200) });

/** The maker's back end: typed RPC at /trpc, chat runs and link descriptions, callers known from their tokens. */
export async function startBackend(opts: BackendOptions): Promise<BackendServer> {
  const worker = await startJazzWorker({ syncUrl: opts.syncUrl, dataDir: opts.dataDir });
  const directory = new Directory(createClerkClient({ secretKey: opts.secretKey, apiUrl: opts.authUrl }));
  const records = new WorkspaceRecords(worker.account);
  const locks = new KeyedLock();
  const pending = new PendingInvitations(opts.dataDir);
  const verification: TokenVerification = { jwtKey: opts.jwtKey, issuer: opts.authUrl };
  const limits = opts.fetchLimits ?? DEFAULT_LIMITS;
  const model = new ChatModelSwitch(opts.chatModel ?? endpointModelFromEnv() ?? new BuiltInModel(), (settings) => new EndpointModel(settings));
  const runner = new ChatRunner(worker.account, { model, streamPauseMs: opts.streamPauseMs });
  const runs = new Set<Promise<void>>();
  const faults = new ChatRunFaults();

  const trpc = createHTTPHandler({
    router: appRouter,
    basePath: "/trpc/",
    createContext: async ({ req }) => ({
      caller: await callerFrom(req, verification),
      directory,
      records,
      locks,
      pending,
      accountWaitMs: opts.accountWaitMs ?? DEFAULT_ACCOUNT_WAIT_MS,
    }),
    // A refused or failed call is logged by procedure and reason only: inputs carry addresses and names.
    onError: ({ path, error }) => console.error(`backend: ${path ?? "unknown procedure"} failed: ${error.code} ${error.message}`),
  });

  /** Whether the workspace is listed for the user or for one of the user's organizations. */
  async function isMemberOf(userId: string, workspaceId: string): Promise<boolean> {
    const user = await directory.user(userId);
    if (parseUserPublicMetadata(user.publicMetadata).jazzWorkspaceIds.includes(workspaceId)) return true;
    for (const org of (await directory.organizationsOf(userId))) {
      if (parseOrgPublicMetadata(org.publicMetadata).jazzWorkspaceIds.includes(workspaceId)) return true;
    }
    return false;
  }

  async function handle(req: IncomingMessage, res: ServerResponse) {
    if (applyCors(req, res, { allowHeaders: "authorization, content-type, trpc-accept, x-trpc-source" })) return;
    const url = new URL(req.url ?? "/", "http://localhost");
    if (url.pathname === "/health") return sendJson(res, 200, { status: "ok" });
    if (url.pathname.startsWith("/trpc/")) return trpc(req, res);

    if (url.pathname === "/rpc/webContent" && req.method === "GET") {
      const caller = await callerFrom(req, verification);
      if (!caller) return sendJson(res, 401, { data: null, error: { message: "Not signed in" } });
      const target = parseFetchableUrl(url.searchParams.get("url"));
      if (!target) return sendJson(res, 400, { data: null, error: { message: "Only http(s) addresses can be described" } });
      try {
        return sendJson(res, 200, { data: { description: await fetchDescription(target, limits, { allowLoopback: opts.describeLoopback ?? false }) }, error: null });
      } catch (err) {
        const message = err instanceof DescribeError ? err.message : "The page could not be described";
        return sendJson(res, 200, { data: null, error: { message } });
      }
    }

    if ((url.pathname === "/dev/faults/runChat" || url.pathname === "/dev/chatModel") && req.method === "POST") {
      // Development only: a test on this machine, holding the secret key, makes chat runs fail for a while
      // or points them at a scripted model on this machine.
      res.removeHeader("Access-Control-Allow-Origin");
      if (!isLoopback(req)) return sendJson(res, 403, { error: "Forbidden" });
      if (!carriesSecret(req, opts.secretKey)) return sendJson(res, 401, { error: "Unauthorized" });
      const body = await readJson(req, 1024);
      if (url.pathname === "/dev/chatModel") {
        const refused = model.apply(body);
        return refused ? sendJson(res, 400, { error: refused }) : sendJson(res, 200, { ok: true });
      }
      const refused = faults.apply(body);
      return refused ? sendJson(res, 400, { error: refused }) : sendJson(res, 200, { status: faults.current() });
    }

    if (url.pathname === "/rpc/runChat" && req.method === "POST") {
      const failing = faults.current();
      if (failing !== null) return sendJson(res, failing, { error: "Chat runs are failing for a test" });
      const caller = await callerFrom(req, verification);
      if (!caller) return sendJson(res, 401, { error: "Not signed in" });
      const input = RunChatInput.safeParse(await readJson(req, 64 * 1024));
      if (!input.success) return sendJson(res, 400, { error: "Invalid request", issues: input.error.issues });
      if (!(await isMemberOf(caller.userId, input.data.workspaceId))) return sendJson(res, 403, { error: "Not a member of this workspace" });
      let started: { done: Promise<void> };
      try {
        started = await runner.start({ userId: caller.userId, ...input.data });
      } catch (err) {
        if (err instanceof ChatRunRefused) return sendJson(res, err.status, { error: err.message });
        throw err;
      }
      const done = started.done.catch((err) => console.error("backend: chat run failed", err));
      runs.add(done);
      void done.finally(() => runs.delete(done));
      return sendJson(res, 202, { accepted: true });
    }

    sendJson(res, 404, { error: "Not found" });
  }

  const server: Server = createServer((req, res) => {
    handle(req, res).catch((err) => {
      const status = err instanceof HttpError ? err.status : 500;
      if (status === 500) console.error("backend: request failed", err);
      if (!res.headersSent) sendJson(res, status, { error: err instanceof Error ? err.message : String(err) });
      else res.end();
    });
  });
  const port = await listen(server, opts.port);
  return {
    port,
    url: `http://127.0.0.1:${port}`,
    worker,
    records,
    settleInvitations: (userId) => settlePendingInvitations({ directory, locks, pending }, userId),
    /** Chat runs still writing their replies. */
    runsInProgress: () => [...runs],
    async stop() {
      await closeServer(server);
      await Promise.allSettled([...runs]);
      await worker.stop();
    },
  };
}

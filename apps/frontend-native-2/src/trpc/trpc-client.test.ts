// @vitest-environment node
import { createServer, type IncomingHttpHeaders, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { initTRPC, TRPCError, type inferRouterInputs, type inferRouterOutputs } from "@trpc/server";
import { createHTTPHandler } from "@trpc/server/adapters/standalone";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import type { AppRouter } from "@/trpc/app-router";
import { getTrpcClient, type TokenSource } from "@/trpc/trpc-client";

interface RecordedRequest {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
  body: string;
}

// A back end with the four procedures of the client's router type, answering from its inputs.
const t = initTRPC.create();
const backEnd = t.router({
  createWorkspace: t.procedure
    .input(z.object({ name: z.string(), clerkId: z.string() }))
    .mutation(({ input }) => `ws_${input.name}_${input.clerkId}`),
  acceptInvite: t.procedure.input(z.object({ workspaceId: z.string() })).mutation(({ input }) => input.workspaceId),
  inviteToWorkspace: t.procedure
    .input(z.object({ emailAddress: z.string(), workspaceClerkId: z.string(), workspaceId: z.string() }))
    .mutation(({ input }) => {
      if (input.emailAddress === "refused@example.com") throw new TRPCError({ code: "FORBIDDEN", message: "not a manager" });
      return null;
    }),
  removeUsersFromWorkspace: t.procedure
    .input(z.object({ workspaceClerkId: z.string(), workspaceId: z.string(), usersToRemove: z.array(z.object({ clerkUserId: z.string(), jazzAccountId: z.string() })) }))
    .mutation(() => null),
});
// The stand-in speaks the same procedures, inputs and outputs as the back end the client is typed against.
type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false;
const sameInputs: Same<inferRouterInputs<typeof backEnd>, inferRouterInputs<AppRouter>> = true;
const sameOutputs: Same<inferRouterOutputs<typeof backEnd>, inferRouterOutputs<AppRouter>> = true;
void [sameInputs, sameOutputs];

let server: Server;
let url: string;
let requests: RecordedRequest[] = [];

beforeAll(async () => {
  const handler = createHTTPHandler({ router: backEnd, basePath: "/trpc/" });
  server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on("data", (chunk: Buffer) => chunks.push(chunk));
    req.on("end", () => {
      requests.push({ method: req.method ?? "", url: req.url ?? "", headers: req.headers, body: Buffer.concat(chunks).toString() });
    });
    handler(req, res);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  url = `http://127.0.0.1:${(server.address() as AddressInfo).port}/trpc`;
});

afterAll(async () => {
  await new Promise((resolve) => server.close(resolve));
});

beforeEach(() => {
  requests = [];
  // The logging link writes every operation to the console; keep the test output readable.
  vi.spyOn(console, "log").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
});

const withToken = (token: string | null): TokenSource => async () => token;

// A loaded machine can take seconds for the first request; the bound is generous, not a speed check.
describe("the typed RPC client's wire", { timeout: 30_000 }, () => {
  it("sends two mutations started in one event-loop turn as one POST naming both procedures", async () => {
    const client = getTrpcClient({ url, getToken: withToken("tok") });
    const [created, accepted] = await Promise.all([
      client.createWorkspace.mutate({ name: "Home", clerkId: "user_1" }),
      client.acceptInvite.mutate({ workspaceId: "co_zW" }),
    ]);
    expect([created, accepted]).toEqual(["ws_Home_user_1", "co_zW"]);
    expect(requests).toHaveLength(1);
    const [request] = requests;
    expect(request.method).toBe("POST");
    expect(request.url).toBe("/trpc/createWorkspace,acceptInvite?batch=1");
    expect(JSON.parse(request.body)).toEqual({
      "0": { name: "Home", clerkId: "user_1" },
      "1": { workspaceId: "co_zW" },
    });
    expect(request.headers["content-type"]).toBe("application/json");
    expect(request.headers["trpc-accept"]).toBe("application/jsonl");
  });

  it("sends mutations of different turns as separate requests", async () => {
    const client = getTrpcClient({ url, getToken: withToken("tok") });
    await client.acceptInvite.mutate({ workspaceId: "a" });
    await client.acceptInvite.mutate({ workspaceId: "b" });
    expect(requests.map((r) => r.url)).toEqual(["/trpc/acceptInvite?batch=1", "/trpc/acceptInvite?batch=1"]);
  });

  it.each([
    ["a session token", "tok-1", "Bearer tok-1"],
    ["no session", null, undefined],
    ["an empty token", "", undefined],
  ])("with %s the authorization header is %j", async (_case, token, header) => {
    const client = getTrpcClient({ url, getToken: withToken(token) });
    await client.acceptInvite.mutate({ workspaceId: "w" });
    expect(requests[0].headers.authorization).toBe(header);
  });

  it.each([
    ["no authentication client on the page", undefined, undefined],
    ["a client without a session", { session: null }, undefined],
    ["a session that gives no token", { session: { getToken: async () => null } }, undefined],
    ["a signed-in session", { session: { getToken: async () => "page-tok" } }, "Bearer page-tok"],
  ])("by default, with %s, the authorization header is %j", async (_case, clerk, header) => {
    vi.stubGlobal("Clerk", clerk);
    try {
      const client = getTrpcClient({ url });
      await Promise.all([client.acceptInvite.mutate({ workspaceId: "a" }), client.acceptInvite.mutate({ workspaceId: "b" })]);
      expect(requests).toHaveLength(1);
      expect(requests[0].url).toBe("/trpc/acceptInvite,acceptInvite?batch=1");
      expect(requests[0].headers.authorization).toBe(header);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("asks for the token anew for every request", async () => {
    let calls = 0;
    const client = getTrpcClient({ url, getToken: async () => `tok-${++calls}` });
    await client.acceptInvite.mutate({ workspaceId: "a" });
    await client.acceptInvite.mutate({ workspaceId: "b" });
    expect(requests.map((r) => r.headers.authorization)).toEqual(["Bearer tok-1", "Bearer tok-2"]);
  });

  it("fails a refused call with the server's error code and sends it only once", async () => {
    const client = getTrpcClient({ url, getToken: withToken("tok") });
    const refused = client.inviteToWorkspace.mutate({
      emailAddress: "refused@example.com",
      workspaceClerkId: "user_1",
      workspaceId: "w",
    });
    await expect(refused).rejects.toMatchObject({ message: "not a manager", data: { code: "FORBIDDEN" } });
    expect(requests).toHaveLength(1);
  });

  it("resolves each call of a batch on its own when one of them fails", async () => {
    const client = getTrpcClient({ url, getToken: withToken("tok") });
    const results = await Promise.allSettled([
      client.inviteToWorkspace.mutate({ emailAddress: "refused@example.com", workspaceClerkId: "u", workspaceId: "w" }),
      client.removeUsersFromWorkspace.mutate({ workspaceClerkId: "u", workspaceId: "w", usersToRemove: [{ clerkUserId: "user_2", jazzAccountId: "co_z2" }] }),
    ]);
    expect(results.map((r) => r.status)).toEqual(["rejected", "fulfilled"]);
    expect(requests).toHaveLength(1);
  });
});

describe("the typed RPC client's console lines", { timeout: 30_000 }, () => {
  const ADDRESS = "invitee.private@example.com";
  const lines = () =>
    [...vi.mocked(console.log).mock.calls, ...vi.mocked(console.error).mock.calls].map((args) =>
      args.map((a) => (typeof a === "string" ? a : JSON.stringify(a, (_k, v) => (v instanceof Error ? { message: v.message, data: (v as { data?: unknown }).data } : v)))).join(" "),
    );
  const invite = (client: ReturnType<typeof getTrpcClient>, emailAddress: string) =>
    client.inviteToWorkspace.mutate({ emailAddress, workspaceClerkId: "user_1", workspaceId: "co_zW" }).catch(() => "refused");

  it.each(["prod", "stg"])("outside the development build (%s) name the procedure and the outcome only", async (environment) => {
    const client = getTrpcClient({ url, getToken: withToken("tok"), environment });
    await invite(client, ADDRESS);
    await invite(client, "refused@example.com");
    expect(lines()).toEqual([
      ">> mutation #1 inviteToWorkspace",
      expect.stringMatching(/^<< mutation #1 inviteToWorkspace ok \(\d+ ms\)$/),
      ">> mutation #2 inviteToWorkspace",
      expect.stringMatching(/^<< mutation #2 inviteToWorkspace failed FORBIDDEN \(\d+ ms\)$/),
    ]);
    expect(vi.mocked(console.error)).toHaveBeenCalledTimes(1);
  });

  it("in the development build log the library's full lines, inputs included", async () => {
    const client = getTrpcClient({ url, getToken: withToken("tok"), environment: "dev" });
    await invite(client, ADDRESS);
    expect(lines().some((line) => line.includes(ADDRESS))).toBe(true);
    expect(lines().some((line) => line.includes("inviteToWorkspace"))).toBe(true);
  });
});

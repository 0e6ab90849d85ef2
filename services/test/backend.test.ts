import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { generateKeyPair, SignJWT, decodeJwt, decodeProtectedHeader } from "jose";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { signUpUser, startStack, type Stack, type TestUser } from "./support/stack.ts";
import { trpcClient } from "./support/trpc.ts";

async function foreignToken(valid: string): Promise<string> {
  const { privateKey } = await generateKeyPair("RS256");
  const claims = decodeJwt(valid);
  return new SignJWT(claims).setProtectedHeader(decodeProtectedHeader(valid) as { alg: string }).sign(privateKey);
}

function tampered(valid: string, otherUserId: string): string {
  const [header, payload, signature] = valid.split(".");
  const claims = JSON.parse(Buffer.from(payload, "base64url").toString());
  claims.sub = otherUserId;
  return [header, Buffer.from(JSON.stringify(claims)).toString("base64url"), signature].join(".");
}

async function trpcErrorCode(call: Promise<unknown>): Promise<string> {
  try {
    await call;
  } catch (err: any) {
    return err?.data?.code ?? `unexpected: ${err}`;
  }
  return "no error";
}

describe("back end", () => {
  let stack: Stack;
  let owner: TestUser;
  let guest: TestUser;

  beforeAll(async () => {
    stack = await startStack();
    owner = await signUpUser(stack, "owner@example.com");
    guest = await signUpUser(stack, "guest@example.com");
  });
  afterAll(async () => {
    owner?.closeSync();
    guest?.closeSync();
    await stack?.stop();
  });

  const metadataOf = (userId: string) => structuredClone(stack.auth.store.state.users[userId].publicMetadata);

  describe("refuses a call without a valid token and changes nothing", () => {
    const cases: Array<[string, () => Promise<string | null>]> = [
      ["missing", async () => null],
      ["expired", async () => stack.auth.signer.sign({ sub: owner.userId, sid: "sess_old" }, Date.now() - 3600_000)],
      ["tampered", async () => tampered(guest.sessionToken, owner.userId)],
      ["foreign", async () => foreignToken(owner.sessionToken)],
      ["not a token", async () => "not-a-jwt"],
    ];
    it.each(cases)("%s token", async (_name, makeToken) => {
      const token = await makeToken();
      const before = metadataOf(owner.userId);
      const client = trpcClient(stack.backend.url, () => token);
      expect(await trpcErrorCode(client.createWorkspace.mutate({ name: "Mine", clerkId: owner.userId }))).toBe("UNAUTHORIZED");
      expect(await trpcErrorCode(client.acceptInvite.mutate({ workspaceId: "co_zabc" }))).toBe("UNAUTHORIZED");

      const describeRes = await fetch(`${stack.backend.url}/rpc/webContent?url=${encodeURIComponent("http://127.0.0.1:1/")}`, {
        headers: token ? { Authorization: `Bearer ${token}` } : {},
      });
      expect(describeRes.status).toBe(401);
      const chatRes = await fetch(`${stack.backend.url}/rpc/runChat`, {
        method: "POST",
        headers: { "content-type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
        body: JSON.stringify({ chatId: "co_zc", workspaceId: "co_zw", replyMessageId: "co_zm" }),
      });
      expect(chatRes.status).toBe(401);
      expect(metadataOf(owner.userId)).toEqual(before);
    });
  });

  it("creates a personal workspace the owner can read, administered by the back end alone", async () => {
    const client = trpcClient(stack.backend.url, () => owner.sessionToken);
    const id = await client.createWorkspace.mutate({ name: "Owner - personal", clerkId: owner.userId });
    expect(id).toMatch(/^co_/);
    expect(metadataOf(owner.userId).jazzWorkspaceIds).toEqual([id]);

    const workspace = await stack.backend.records.load(id);
    expect(workspace?.name).toBe("Owner - personal");
    expect(workspace?.clerkId).toBe(owner.userId);
    expect(workspace?.members[owner.userId]?.jazzAccountId).toBe(owner.jazzAccountId);
    const group = workspace!.$jazz.owner;
    const admins = group.members.filter((m) => m.role === "admin").map((m) => m.id);
    expect(admins).toEqual([stack.backend.worker.account.$jazz.id]);
    expect(group.getRoleOf(owner.jazzAccountId)).toBe("writer");
  });

  it.each([
    ["someone else's user id", () => guest.userId, "FORBIDDEN"],
    ["an organization the caller is not in", () => "org_nothere", "FORBIDDEN"],
    ["a malformed owner id", () => "sess_123", "BAD_REQUEST"],
  ])("refuses to create a workspace for %s", async (_what, ownerId, code) => {
    const before = metadataOf(guest.userId);
    const client = trpcClient(stack.backend.url, () => owner.sessionToken);
    expect(await trpcErrorCode(client.createWorkspace.mutate({ name: "X", clerkId: ownerId() }))).toBe(code);
    expect(metadataOf(guest.userId)).toEqual(before);
  });

  it("refuses an empty workspace name", async () => {
    const client = trpcClient(stack.backend.url, () => owner.sessionToken);
    expect(await trpcErrorCode(client.createWorkspace.mutate({ name: "  ", clerkId: owner.userId }))).toBe("BAD_REQUEST");
  });

  it("sends mutations started together as one POST naming both procedures", async () => {
    const seen: string[] = [];
    const spy: typeof fetch = (input, init) => {
      seen.push(`${init?.method} ${String(input)}`);
      return fetch(input, init);
    };
    const client = trpcClient(stack.backend.url, () => guest.sessionToken, spy);
    const [a, b] = await Promise.all([
      client.createWorkspace.mutate({ name: "One", clerkId: guest.userId }),
      trpcErrorCode(client.acceptInvite.mutate({ workspaceId: "co_znone" })),
    ]);
    expect(a).toMatch(/^co_/);
    expect(b).toBe("NOT_FOUND");
    expect(seen).toHaveLength(1);
    expect(seen[0]).toMatch(/^POST .*\/trpc\/createWorkspace,acceptInvite\?batch=1$/);
  });

  it("invites, accepts and removes a member, refusing callers without the right", async () => {
    const ownerClient = trpcClient(stack.backend.url, () => owner.sessionToken);
    const guestClient = trpcClient(stack.backend.url, () => guest.sessionToken);
    const wsId = await ownerClient.createWorkspace.mutate({ name: "Shared", clerkId: owner.userId });

    // Only the manager may invite; an invitation must exist to be accepted.
    expect(await trpcErrorCode(guestClient.inviteToWorkspace.mutate({ emailAddress: "guest@example.com", workspaceClerkId: owner.userId, workspaceId: wsId }))).toBe("FORBIDDEN");
    expect(await trpcErrorCode(guestClient.acceptInvite.mutate({ workspaceId: wsId }))).toBe("NOT_FOUND");

    await ownerClient.inviteToWorkspace.mutate({ emailAddress: "Guest@Example.com", workspaceClerkId: owner.userId, workspaceId: wsId });
    expect(metadataOf(guest.userId).jazzWorkspaceInvitations).toEqual([{ name: "Shared", jazzWorkspaceId: wsId, invitedBy: "owner@example.com" }]);
    expect((await stack.backend.records.load(wsId))?.invitatedEmails).toContain("guest@example.com");

    expect(await guestClient.acceptInvite.mutate({ workspaceId: wsId })).toBe(wsId);
    const joined = metadataOf(guest.userId);
    expect(joined.jazzWorkspaceIds).toContain(wsId);
    expect(joined.jazzWorkspaceInvitations).toEqual([]);
    let workspace = await stack.backend.records.load(wsId);
    expect(workspace?.members[guest.userId]?.deleted).toBe(false);
    expect(workspace?.$jazz.owner.getRoleOf(guest.jazzAccountId)).toBe("writer");

    expect(await trpcErrorCode(guestClient.removeUsersFromWorkspace.mutate({ workspaceClerkId: owner.userId, workspaceId: wsId, usersToRemove: [owner.userId] }))).toBe("FORBIDDEN");
    await ownerClient.removeUsersFromWorkspace.mutate({ workspaceClerkId: owner.userId, workspaceId: wsId, usersToRemove: [guest.userId] });
    expect(metadataOf(guest.userId).jazzWorkspaceIds).not.toContain(wsId);
    workspace = await stack.backend.records.load(wsId);
    expect(workspace?.members[guest.userId]?.deleted).toBe(true);
    expect(workspace?.$jazz.owner.getRoleOf(guest.jazzAccountId)).toBeUndefined();
  });

  it("accepts a chat run only from a member of its workspace", async () => {
    const ownerClient = trpcClient(stack.backend.url, () => owner.sessionToken);
    const wsId = await ownerClient.createWorkspace.mutate({ name: "Chats", clerkId: owner.userId });
    const run = (token: string, body: unknown) =>
      fetch(`${stack.backend.url}/rpc/runChat`, {
        method: "POST",
        headers: { "content-type": "application/json", Authorization: `Bearer ${token}` },
        body: JSON.stringify(body),
      }).then((r) => r.status);
    const body = { chatId: "co_zchat", workspaceId: wsId, replyMessageId: "co_zmsg" };
    expect(await run(owner.sdMainToken, body)).toBe(202);
    expect(await run(guest.sdMainToken, body)).toBe(403);
    expect(await run(owner.sdMainToken, { chatId: "co_zchat" })).toBe(400);
  });

  it.each([
    ["a page with a description", (page: string) => `${page}/described`, 200, { data: { description: "Local page" }, error: null }],
    ["a page that is not there", (page: string) => `${page}/missing`, 200, { data: null, error: { message: "The page answered 404" } }],
    ["a file address", () => "file:///etc/passwd", 400, { data: null, error: { message: "Only http(s) addresses can be described" } }],
  ])("describes links in the envelope: %s", async (_name, target, status, envelope) => {
    const page = createServer((req, res) => {
      if (req.url === "/described") res.writeHead(200, { "content-type": "text/html" }).end('<meta name="description" content="Local page">');
      else res.writeHead(404).end();
    });
    await new Promise<void>((r) => page.listen(0, "127.0.0.1", r));
    try {
      const pageUrl = `http://127.0.0.1:${(page.address() as AddressInfo).port}`;
      const res = await fetch(`${stack.backend.url}/rpc/webContent?url=${encodeURIComponent(target(pageUrl))}`, {
        headers: { Authorization: `Bearer ${owner.sdMainToken}` },
      });
      expect(res.status).toBe(status);
      expect(await res.json()).toEqual(envelope);
    } finally {
      page.close();
    }
  });

  it("lets the page of the app's origin read its answers (CORS)", async () => {
    const res = await fetch(`${stack.backend.url}/trpc/createWorkspace?batch=1`, {
      method: "OPTIONS",
      headers: { origin: "app://localhost", "access-control-request-method": "POST", "access-control-request-headers": "authorization, content-type, trpc-accept" },
    });
    expect(res.status).toBe(204);
    expect(res.headers.get("access-control-allow-origin")).toBe("app://localhost");
    expect(res.headers.get("access-control-allow-headers")).toContain("trpc-accept");
    const foreign = await fetch(`${stack.backend.url}/health`, { headers: { origin: "https://evil.example" } });
    expect(foreign.headers.get("access-control-allow-origin")).toBeNull();
  });
});

import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { createClerkClient } from "@clerk/backend";
import { generateKeyPair, SignJWT, decodeJwt, decodeProtectedHeader } from "jose";
import { co, type Account, type Group } from "jazz-tools";
import { Chat, SundewWorkspace } from "@sundew/jazz-schema";
import { sdObjectId, workspaceActions, workspaceChatActions } from "@sundew/shared-model";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createUnsyncedAccount, signUpUser, startStack, type Stack, type TestUser } from "./support/stack.ts";
import { testSecrets } from "./support/secrets.ts";
import { trpcClient } from "./support/trpc.ts";

type Ids = { chatId: string; workspaceId: string; replyMessageId: string };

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
    // The link tests describe a page server on this machine.
    stack = await startStack(undefined, { describeLoopback: true });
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

  it("creates a team workspace for an organization's members; only its admins manage it", async () => {
    const s = testSecrets();
    const clerk = createClerkClient({ secretKey: s.authSecretKey, apiUrl: stack.auth.url });
    const org = await clerk.organizations.createOrganization({ name: "Team", createdBy: owner.userId });
    await clerk.organizations.createOrganizationMembership({ organizationId: org.id, userId: guest.userId, role: "org:member" });

    const guestClient = trpcClient(stack.backend.url, () => guest.sessionToken);
    const id = await guestClient.createWorkspace.mutate({ name: "Team space", clerkId: org.id });
    expect(stack.auth.store.state.organizations[org.id].publicMetadata).toEqual({ jazzWorkspaceIds: [id] });
    const workspace = await stack.backend.records.load(id);
    expect(Object.keys(workspace!.members).sort()).toEqual([owner.userId, guest.userId].sort());
    expect(workspace!.$jazz.owner.getRoleOf(owner.jazzAccountId)).toBe("writer");

    const invite = { emailAddress: "someone@example.com", workspaceClerkId: org.id, workspaceId: id };
    expect(await trpcErrorCode(guestClient.inviteToWorkspace.mutate(invite))).toBe("FORBIDDEN");
    const ownerClient = trpcClient(stack.backend.url, () => owner.sessionToken);
    expect(await ownerClient.inviteToWorkspace.mutate(invite)).toBeNull();
    expect((await stack.backend.records.load(id))?.invitatedEmails).toContain("someone@example.com");
    // A workspace id not listed for the named owner is not found, whoever asks.
    expect(await trpcErrorCode(ownerClient.inviteToWorkspace.mutate({ ...invite, workspaceClerkId: owner.userId }))).toBe("NOT_FOUND");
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
    await ownerClient.inviteToWorkspace.mutate({ emailAddress: "someone.else@example.com", workspaceClerkId: owner.userId, workspaceId: wsId });
    expect(metadataOf(guest.userId).jazzWorkspaceInvitations).toEqual([{ name: "Shared", jazzWorkspaceId: wsId, invitedBy: "owner@example.com" }]);
    expect((await stack.backend.records.load(wsId))?.invitatedEmails).toContain("guest@example.com");

    expect(await guestClient.acceptInvite.mutate({ workspaceId: wsId })).toBe(wsId);
    const joined = metadataOf(guest.userId);
    expect(joined.jazzWorkspaceIds).toContain(wsId);
    expect(joined.jazzWorkspaceInvitations).toEqual([]);
    let workspace = await stack.backend.records.load(wsId);
    // The accepted address leaves the pending invitations; another invited address stays.
    expect([...(workspace?.invitatedEmails ?? [])]).toEqual(["someone.else@example.com"]);
    expect(workspace?.members[guest.userId]?.deleted).toBe(false);
    expect(workspace?.$jazz.owner.getRoleOf(guest.jazzAccountId)).toBe("writer");

    expect(await trpcErrorCode(guestClient.removeUsersFromWorkspace.mutate({ workspaceClerkId: owner.userId, workspaceId: wsId, usersToRemove: [{ clerkUserId: owner.userId, jazzAccountId: owner.jazzAccountId }] }))).toBe("FORBIDDEN");
    await ownerClient.removeUsersFromWorkspace.mutate({ workspaceClerkId: owner.userId, workspaceId: wsId, usersToRemove: [{ clerkUserId: guest.userId, jazzAccountId: guest.jazzAccountId }] });
    expect(metadataOf(guest.userId).jazzWorkspaceIds).not.toContain(wsId);
    workspace = await stack.backend.records.load(wsId);
    expect(workspace?.members[guest.userId]?.deleted).toBe(true);
    expect(workspace?.$jazz.owner.getRoleOf(guest.jazzAccountId)).toBeUndefined();
  });

  it("removes a group member that has no member record by its sync account", async () => {
    const ownerClient = trpcClient(stack.backend.url, () => owner.sessionToken);
    const wsId = await ownerClient.createWorkspace.mutate({ name: "Recordless", clerkId: owner.userId });
    const loaded = await stack.backend.records.load(wsId);
    const group = loaded!.$jazz.owner as Group;
    group.addMember(await stack.backend.records.account(guest.jazzAccountId) as Account, "writer");
    expect(group.getRoleOf(guest.jazzAccountId)).toBe("writer");
    await ownerClient.removeUsersFromWorkspace.mutate({
      workspaceClerkId: owner.userId,
      workspaceId: wsId,
      usersToRemove: [{ clerkUserId: "unknown_clerk_user_id", jazzAccountId: guest.jazzAccountId }],
    });
    const after = await stack.backend.records.load(wsId);
    expect(after!.$jazz.owner.getRoleOf(guest.jazzAccountId)).toBeUndefined();
    expect(after!.$jazz.owner.getRoleOf(owner.jazzAccountId)).toBe("writer");
    expect(after!.members[owner.userId]?.deleted).toBe(false);
  });

  describe("chat runs", () => {
    async function chatWithQuestion(question: string, opts: { cancelled?: boolean; useNoteSearch?: boolean; useWebSearch?: boolean } = {}) {
      const ownerClient = trpcClient(stack.backend.url, () => owner.sessionToken);
      const wsId = await ownerClient.createWorkspace.mutate({ name: "Chats", clerkId: owner.userId });
      const workspace = await SundewWorkspace.load(wsId, {
        resolve: { members: { $each: { chats: true } }, activityFeed: true, notes: true, tags: true, collections: true, quests: true, attachments: true },
        loadAs: owner.account,
      });
      if (!workspace.$isLoaded) throw new Error("workspace not readable by its owner");
      const notes = workspaceActions({ clerkUserId: owner.userId, workspace, loadAs: owner.account });
      const garden = notes.newNote({ text: "<p>Garden plan</p><p>Plant tomatoes in May</p>" });
      notes.newNote({ text: "<p>Shopping</p><p>Bread and milk</p>" });
      const actions = workspaceChatActions({ workspaceId: wsId, clerkUserId: owner.userId, chats: workspace.members[owner.userId]!.chats });
      const chat = actions.createChat({ initialText: `<p>${question}</p>` });
      const reply = actions.newAiMessage();
      if (!chat.messages.$isLoaded || !chat.config.$isLoaded) throw new Error("new chat not loaded");
      chat.config.$jazz.set("useNoteSearch", opts.useNoteSearch ?? true);
      chat.config.$jazz.set("useWebSearch", opts.useWebSearch ?? true);
      chat.messages.$jazz.push(reply, actions.newHumanMessage());
      chat.$jazz.set("state", opts.cancelled ? "error" : "pending");
      if (opts.cancelled) chat.$jazz.set("cancelled", true);
      await owner.account.$jazz.waitForAllCoValuesSync();
      return { wsId, chat, reply, gardenId: garden.$jazz.id };
    }

    const run = (token: string, body: unknown) =>
      fetch(`${stack.backend.url}/rpc/runChat`, {
        method: "POST",
        headers: { "content-type": "application/json", Authorization: `Bearer ${token}` },
        body: JSON.stringify(body),
      }).then((r) => r.status);

    const finished = () => Promise.all(stack.backend.runsInProgress());

    /** The reply's parts, once the back end has handed the turn back to the user. */
    async function finishedReply(chatId: string, replyId: string) {
      await Promise.all(stack.backend.runsInProgress());
      const load = async () => {
        const c = await Chat.load(chatId, { resolve: { messages: { $each: { parts: { $each: { text: true } } } } }, loadAs: owner.account });
        return c.$isLoaded ? c : null;
      };
      await expect.poll(async () => (await load())?.state, { timeout: 10_000 }).toBe("human");
      return (await load())!.messages.find((m) => m.$jazz.id === replyId)!.parts;
    }


    it("answers from the workspace's notes through the search tool and returns the turn", async () => {
      const { wsId, chat, reply, gardenId } = await chatWithQuestion("Where are the tomatoes?");
      expect(await run(owner.sdMainToken, { chatId: chat.$jazz.id, workspaceId: wsId, replyMessageId: reply.$jazz.id })).toBe(202);
      const parts = await finishedReply(chat.$jazz.id, reply.$jazz.id);
      expect(parts.map((p) => p.type)).toEqual(["tool", "text"]);
      const tool = parts[0] as any;
      expect(tool.typeName).toBe("workspace_search_agent");
      expect(tool.state).toBe("output-available");
      const outputV2 = await co.plainText().load(tool.$jazz.refs.outputV2.id, { loadAs: owner.account });
      const output = JSON.parse(outputV2.$isLoaded ? outputV2.toString() : "null");
      expect(output.results).toEqual([{ id: sdObjectId(wsId, "notes", gardenId), title: "Garden plan", meta: {} }]);
      const text = (parts[1] as any).text.toString();
      expect(text).toContain("Garden plan");
      // The question did not ask for the web, so the answer does not speak of it.
      expect(text).not.toContain("Web search");
    });

    it.each([
      ["note tools off", "tomatoes", { useNoteSearch: false, useWebSearch: true }, ["text"], ["Note tools are turned off"], ["Web search"]],
      ["web access off", "tomatoes", { useNoteSearch: true, useWebSearch: false }, ["tool", "text"], ["Garden plan"], ["Web search"]],
      ["the web asked for", "search the web for tomatoes", { useNoteSearch: true, useWebSearch: true }, ["text"], ["Web search is unavailable offline."], ["Garden plan"]],
      ["the web asked for, web access off", "search the web for tomatoes", { useNoteSearch: true, useWebSearch: false }, ["text"], ["Web access is turned off for this chat."], ["Web search is unavailable"]],
    ])("honours the chat's tool flags: %s", async (_name, question, flags, partTypes, says, doesNotSay) => {
      const { wsId, chat, reply } = await chatWithQuestion(question, flags);
      expect(await run(owner.sdMainToken, { chatId: chat.$jazz.id, workspaceId: wsId, replyMessageId: reply.$jazz.id })).toBe(202);
      const parts = await finishedReply(chat.$jazz.id, reply.$jazz.id);
      expect(parts.map((p) => p.type)).toEqual(partTypes);
      const text = (parts[parts.length - 1] as any).text.toString();
      for (const phrase of says) expect(text).toContain(phrase);
      for (const phrase of doesNotSay) expect(text).not.toContain(phrase);
    });

    it("replaces an earlier reply when the same message is run again", async () => {
      const { wsId, chat, reply } = await chatWithQuestion("tomatoes");
      const body = { chatId: chat.$jazz.id, workspaceId: wsId, replyMessageId: reply.$jazz.id };
      expect(await run(owner.sdMainToken, body)).toBe(202);
      await finishedReply(chat.$jazz.id, reply.$jazz.id);
      chat.$jazz.set("state", "pending");
      await owner.account.$jazz.waitForAllCoValuesSync();
      expect(await run(owner.sdMainToken, body)).toBe(202);
      expect((await finishedReply(chat.$jazz.id, reply.$jazz.id)).map((p) => p.type)).toEqual(["tool", "text"]);
    });

    it("refuses a chat the user has stopped with 409, once the stop has had time to be lifted, and writes nothing", async () => {
      const { wsId, chat, reply } = await chatWithQuestion("tomatoes", { cancelled: true });
      expect(await run(owner.sdMainToken, { chatId: chat.$jazz.id, workspaceId: wsId, replyMessageId: reply.$jazz.id })).toBe(409);
      await finished();
      const c = await Chat.load(chat.$jazz.id, { resolve: { messages: { $each: { parts: true } } }, loadAs: owner.account });
      expect(c.$isLoaded && c.state).toBe("error");
      expect(c.$isLoaded && c.messages.find((m) => m.$jazz.id === reply.$jazz.id)!.parts.length).toBe(0);
    });

    it.each([
      ["another user", () => guest.sdMainToken, (ids: Ids) => ids, 403],
      ["a chat that is not the caller's", () => owner.sdMainToken, (ids: Ids) => ({ ...ids, chatId: ids.replyMessageId }), 404],
      ["a reply message of another chat", () => owner.sdMainToken, (ids: Ids) => ({ ...ids, replyMessageId: ids.chatId }), 404],
      ["an incomplete request", () => owner.sdMainToken, (ids: Ids) => ({ chatId: ids.chatId }), 400],
    ])("refuses %s", async (_name, token, body, status) => {
      const { wsId, chat, reply } = await chatWithQuestion("tomatoes");
      expect(await run(token(), body({ chatId: chat.$jazz.id, workspaceId: wsId, replyMessageId: reply.$jazz.id }))).toBe(status);
    });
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

describe("back end, for a caller whose sync account is still on its way", () => {
  // A new user's page creates its account locally, records its id in the metadata and then uploads it; the
  // first workspace may be asked for in between. The back end's own load of an account waits a few seconds
  // for it, so the upload comes later than that.
  const RECORDED_AFTER_MS = 1_000;
  const UPLOADED_AFTER_MS = 4_000;
  let stack: Stack;
  const users: TestUser[] = [];
  const later = (ms: number, step: () => Promise<unknown>) => new Promise((resolve, reject) => setTimeout(() => step().then(resolve, reject), ms));

  beforeAll(async () => {
    stack = await startStack(undefined, { accountWaitMs: 8_000 });
  });
  afterAll(async () => {
    for (const user of users) user.closeSync();
    await stack?.stop();
  });

  it.each([
    [
      "the account reaches the sync server after the call",
      async (email: string) => {
        const unsynced = await createUnsyncedAccount(email);
        const user = await signUpUser(stack, email, { sync: unsynced });
        return { user, arrive: () => unsynced.connect(stack.sync.url), after: UPLOADED_AFTER_MS };
      },
    ],
    [
      "the account is recorded in the metadata after the call",
      async (email: string) => {
        const user = await signUpUser(stack, email, { recordAccount: false });
        const clerk = createClerkClient({ secretKey: testSecrets().authSecretKey, apiUrl: stack.auth.url });
        return {
          user,
          arrive: () => clerk.users.updateUserMetadata(user.userId, { unsafeMetadata: { jazzAccountID: user.jazzAccountId } }),
          after: RECORDED_AFTER_MS,
        };
      },
    ],
  ])("creates the first workspace when %s", async (_when, prepare) => {
    const { user, arrive, after } = await prepare(`new.${users.length}@example.com`);
    users.push(user);
    const client = trpcClient(stack.backend.url, () => user.sessionToken);
    const [id] = await Promise.all([client.createWorkspace.mutate({ name: "First", clerkId: user.userId }), later(after, arrive)]);
    const workspace = await stack.backend.records.load(id);
    expect(workspace?.members[user.userId]?.jazzAccountId).toBe(user.jazzAccountId);
    expect(workspace?.$jazz.owner.getRoleOf(user.jazzAccountId)).toBe("writer");
  });

  it("accepts an invitation when the account arrives after the call", async () => {
    const owner = await signUpUser(stack, "inviting.owner@example.com");
    users.push(owner);
    const ownerClient = trpcClient(stack.backend.url, () => owner.sessionToken);
    const wsId = await ownerClient.createWorkspace.mutate({ name: "Team notes", clerkId: owner.userId });
    const unsynced = await createUnsyncedAccount("invited");
    const invited = await signUpUser(stack, "invited.late@example.com", { sync: unsynced });
    users.push(invited);
    await ownerClient.inviteToWorkspace.mutate({ emailAddress: invited.email, workspaceClerkId: owner.userId, workspaceId: wsId });
    const invitedClient = trpcClient(stack.backend.url, () => invited.sessionToken);
    const [accepted] = await Promise.all([invitedClient.acceptInvite.mutate({ workspaceId: wsId }), later(UPLOADED_AFTER_MS, () => unsynced.connect(stack.sync.url))]);
    expect(accepted).toBe(wsId);
    expect((await stack.backend.records.load(wsId))?.$jazz.owner.getRoleOf(invited.jazzAccountId)).toBe("writer");
  });

  it.each([
    ["never reaches the sync server", (email: string) => createUnsyncedAccount(email).then((sync) => signUpUser(stack, email, { sync }))],
    ["is never recorded", (email: string) => signUpUser(stack, email, { recordAccount: false })],
  ])("refuses with PRECONDITION_FAILED and changes nothing when the account %s", async (_what, prepare) => {
    const user = await prepare(`never.${users.length}@example.com`);
    users.push(user);
    const client = trpcClient(stack.backend.url, () => user.sessionToken);
    expect(await trpcErrorCode(client.createWorkspace.mutate({ name: "Nothing", clerkId: user.userId }))).toBe("PRECONDITION_FAILED");
    expect(stack.auth.store.state.users[user.userId].publicMetadata.jazzWorkspaceIds ?? []).toEqual([]);
  });
});

describe("back end rights, decided from the workspace's record and the verified token", () => {
  // One workspace of the owner's: an invited member who joined, a member who joined and was removed, and an
  // outsider. Each caller tries each call on it; a refused call leaves the records as they were.
  let stack: Stack;
  let owner: TestUser;
  let wsId: string;
  let member: TestUser;
  let removed: TestUser;
  let outsider: TestUser;

  beforeAll(async () => {
    stack = await startStack();
    // One after another: the native auth client is one per process.
    owner = await signUpUser(stack, "owner@example.com");
    member = await signUpUser(stack, "member@example.com");
    removed = await signUpUser(stack, "removed@example.com");
    outsider = await signUpUser(stack, "outsider@example.com");
    const ownerClient = trpcClient(stack.backend.url, () => owner.sessionToken);
    wsId = await ownerClient.createWorkspace.mutate({ name: "Rights", clerkId: owner.userId });
    for (const joiner of [member, removed]) {
      await ownerClient.inviteToWorkspace.mutate({ emailAddress: joiner.email, workspaceClerkId: owner.userId, workspaceId: wsId });
      await trpcClient(stack.backend.url, () => joiner.sessionToken).acceptInvite.mutate({ workspaceId: wsId });
    }
    await ownerClient.removeUsersFromWorkspace.mutate({ workspaceClerkId: owner.userId, workspaceId: wsId, usersToRemove: [{ clerkUserId: removed.userId, jazzAccountId: removed.jazzAccountId }] });
  });
  afterAll(async () => {
    for (const u of [owner, member, removed, outsider]) u?.closeSync();
    await stack?.stop();
  });
  const metadataOf = (userId: string) => structuredClone(stack.auth.store.state.users[userId].publicMetadata);

  type Who = { userId: string; token: () => Promise<string | null> };
  const fresh = (u: () => TestUser) => () => stack.auth.signer.sign({ sub: u().userId, sid: "sess_rights" });
  const callers: Record<string, () => Who> = {
    owner: () => ({ userId: owner.userId, token: fresh(() => owner) }),
    member: () => ({ userId: member.userId, token: fresh(() => member) }),
    removed: () => ({ userId: removed.userId, token: fresh(() => removed) }),
    outsider: () => ({ userId: outsider.userId, token: fresh(() => outsider) }),
    "no token": () => ({ userId: member.userId, token: async () => null }),
    "expired token": () => ({ userId: owner.userId, token: () => stack.auth.signer.sign({ sub: owner.userId, sid: "sess_old" }, Date.now() - 3600_000) }),
    "forged token": () => ({ userId: owner.userId, token: () => foreignToken(owner.sessionToken) }),
    "tampered token": () => ({ userId: owner.userId, token: async () => tampered(member.sessionToken, owner.userId) }),
  };

  type Call = (client: ReturnType<typeof trpcClient>, who: Who, token: string | null) => Promise<string>;
  const outcome = (call: Promise<unknown>) => trpcErrorCode(call).then((code) => (code === "no error" ? "ok" : code));
  const httpStatus = (res: Promise<Response>) => res.then((r) => String(r.status));
  const auth = (token: string | null): Record<string, string> => (token ? { Authorization: `Bearer ${token}` } : {});
  const procedures: Record<string, Call> = {
    "invite, naming the owner": (c) => outcome(c.inviteToWorkspace.mutate({ emailAddress: "newcomer@example.com", workspaceClerkId: owner.userId, workspaceId: wsId })),
    "invite, naming oneself": (c, who) => outcome(c.inviteToWorkspace.mutate({ emailAddress: "newcomer@example.com", workspaceClerkId: who.userId, workspaceId: wsId })),
    "remove the owner, naming the owner": (c) =>
      outcome(c.removeUsersFromWorkspace.mutate({ workspaceClerkId: owner.userId, workspaceId: wsId, usersToRemove: [{ clerkUserId: owner.userId, jazzAccountId: owner.jazzAccountId }] })),
    "remove the owner, naming oneself": (c, who) =>
      outcome(c.removeUsersFromWorkspace.mutate({ workspaceClerkId: who.userId, workspaceId: wsId, usersToRemove: [{ clerkUserId: owner.userId, jazzAccountId: owner.jazzAccountId }] })),
    "remove the member's account, naming oneself": (c, who) =>
      outcome(c.removeUsersFromWorkspace.mutate({ workspaceClerkId: who.userId, workspaceId: wsId, usersToRemove: [{ clerkUserId: "unknown_clerk_user_id", jazzAccountId: member.jazzAccountId }] })),
    "remove someone without a record, naming the owner": (c) =>
      outcome(c.removeUsersFromWorkspace.mutate({ workspaceClerkId: owner.userId, workspaceId: wsId, usersToRemove: [{ clerkUserId: outsider.userId, jazzAccountId: outsider.jazzAccountId }] })),
    "accept an invitation to it": (c) => outcome(c.acceptInvite.mutate({ workspaceId: wsId })),
    "create a workspace for the owner": (c) => outcome(c.createWorkspace.mutate({ name: "Owner's too", clerkId: owner.userId })),
    "run a chat in it": (_c, _who, token) =>
      httpStatus(fetch(`${stack.backend.url}/rpc/runChat`, {
        method: "POST",
        headers: { "content-type": "application/json", ...auth(token) },
        body: JSON.stringify({ chatId: "co_znochat", workspaceId: wsId, replyMessageId: "co_znoreply" }),
      })),
    "describe a link": (_c, _who, token) => httpStatus(fetch(`${stack.backend.url}/rpc/webContent?url=${encodeURIComponent("file:///etc/passwd")}`, { headers: auth(token) })),
  };
  const refusedToken = Object.fromEntries(Object.keys(procedures).map((p) => [p, p === "run a chat in it" || p === "describe a link" ? "401" : "UNAUTHORIZED"]));
  const notTheManager = {
    "invite, naming the owner": "FORBIDDEN",
    "invite, naming oneself": "NOT_FOUND",
    "remove the owner, naming the owner": "FORBIDDEN",
    "remove the owner, naming oneself": "NOT_FOUND",
    "remove the member's account, naming oneself": "NOT_FOUND",
    "remove someone without a record, naming the owner": "FORBIDDEN",
    "accept an invitation to it": "NOT_FOUND",
    "create a workspace for the owner": "FORBIDDEN",
    "describe a link": "400",
  };
  const expected: Record<string, Record<string, string>> = {
    owner: {
      "invite, naming the owner": "ok",
      "invite, naming oneself": "ok",
      "remove the owner, naming the owner": "skip",
      "remove the owner, naming oneself": "skip",
      "remove the member's account, naming oneself": "skip",
      "remove someone without a record, naming the owner": "ok",
      "accept an invitation to it": "NOT_FOUND",
      "create a workspace for the owner": "ok",
      // Past the rights: the chat named does not exist.
      "run a chat in it": "404",
      "describe a link": "400",
    },
    member: { ...notTheManager, "run a chat in it": "404" },
    removed: { ...notTheManager, "run a chat in it": "403" },
    outsider: { ...notTheManager, "run a chat in it": "403" },
    "no token": refusedToken,
    "expired token": refusedToken,
    "forged token": refusedToken,
    "tampered token": refusedToken,
  };

  /** What a refused call must leave as it was: the workspace's members, group and invitations, and everyone's metadata. */
  async function records() {
    const workspace = await stack.backend.records.load(wsId);
    const group = workspace!.$jazz.owner;
    return {
      members: Object.fromEntries(Object.entries(workspace!.members).map(([id, m]) => [id, { deleted: m?.deleted, account: m?.jazzAccountId }])),
      roles: group.members.map((m) => [m.id, m.role]),
      invited: [...workspace!.invitatedEmails],
      metadata: [owner, member, removed, outsider].map((u) => metadataOf(u.userId)),
    };
  }

  const rows = Object.entries(expected).flatMap(([caller, answers]) =>
    Object.entries(answers).filter(([, answer]) => answer !== "skip").map(([procedure, answer]) => [caller, procedure, answer] as const),
  );
  it.each(rows)("%s: %s -> %s", async (caller, procedure, answer) => {
    const who = callers[caller]();
    const token = await who.token();
    const before = await records();
    expect(await procedures[procedure](trpcClient(stack.backend.url, () => token), who, token)).toBe(answer);
    if (answer !== "ok") expect(await records()).toEqual(before);
    const after = await stack.backend.records.load(wsId);
    expect(after!.members[owner.userId]?.deleted).toBe(false);
    expect(after!.$jazz.owner.getRoleOf(owner.jazzAccountId)).toBe("writer");
    expect(after!.$jazz.owner.getRoleOf(member.jazzAccountId)).toBe("writer");
  });

  it.each(["http://localhost/", "http://127.1:8080/", "https://[::1]/", "http://169.254.169.254/latest/meta-data/"])(
    "describes no page at %s outside the test setting",
    async (target) => {
      const res = await fetch(`${stack.backend.url}/rpc/webContent?url=${encodeURIComponent(target)}`, { headers: { Authorization: `Bearer ${await fresh(() => member)()}` } });
      expect(res.status).toBe(200);
      expect(await res.json()).toEqual({ data: null, error: { message: "Only pages at public addresses can be described" } });
    },
  );
});

describe("back end, inviting an address that has no account yet", () => {
  let stack: Stack;
  let owner: TestUser;
  const users: TestUser[] = [];
  const metadataOf = (userId: string) => structuredClone(stack.auth.store.state.users[userId].publicMetadata);

  beforeAll(async () => {
    stack = await startStack(undefined, { settleAtSignUp: false });
    owner = await signUpUser(stack, "early.owner@example.com");
  });
  afterAll(async () => {
    for (const u of [owner, ...users]) u?.closeSync();
    await stack?.stop();
  });

  it.each([
    ["when it signs up", true],
    ["on its first call, when the sign-up could not tell the back end", false],
  ])("gives the new account its invitation %s, and it joins", async (_when, atSignUp) => {
    const email = `late.${atSignUp ? "signup" : "call"}@example.com`;
    const ownerClient = trpcClient(stack.backend.url, () => owner.sessionToken);
    const wsId = await ownerClient.createWorkspace.mutate({ name: `Early ${atSignUp}`, clerkId: owner.userId });
    const other = await ownerClient.createWorkspace.mutate({ name: "Not for them", clerkId: owner.userId });
    // Invited under another spelling of the address, and twice.
    for (let i = 0; i < 2; i++) await ownerClient.inviteToWorkspace.mutate({ emailAddress: email.toUpperCase(), workspaceClerkId: owner.userId, workspaceId: wsId });
    await ownerClient.inviteToWorkspace.mutate({ emailAddress: "someone.else@example.com", workspaceClerkId: owner.userId, workspaceId: other });
    expect([...((await stack.backend.records.load(wsId))?.invitatedEmails ?? [])]).toEqual([email]);

    stack.auth.onUserCreated(atSignUp ? (userId) => stack.backend.settleInvitations(userId) : null);
    const late = await signUpUser(stack, email);
    users.push(late);
    const expected = [{ name: `Early ${atSignUp}`, jazzWorkspaceId: wsId, invitedBy: "early.owner@example.com" }];
    expect(metadataOf(late.userId).jazzWorkspaceInvitations ?? []).toEqual(atSignUp ? expected : []);

    const lateClient = trpcClient(stack.backend.url, () => late.sessionToken);
    expect(await lateClient.acceptInvite.mutate({ workspaceId: wsId })).toBe(wsId);
    expect(metadataOf(late.userId)).toMatchObject({ jazzWorkspaceIds: [wsId], jazzWorkspaceInvitations: [] });
    const workspace = await stack.backend.records.load(wsId);
    expect(workspace?.$jazz.owner.getRoleOf(late.jazzAccountId)).toBe("writer");
    expect([...(workspace?.invitatedEmails ?? [])]).toEqual([]);
    // Settled once: a later call brings the accepted invitation back no more, and the other workspace never came.
    expect(await trpcErrorCode(lateClient.acceptInvite.mutate({ workspaceId: other }))).toBe("NOT_FOUND");
    expect(metadataOf(late.userId).jazzWorkspaceInvitations).toEqual([]);
  });
});

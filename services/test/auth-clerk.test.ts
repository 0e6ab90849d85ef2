import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createClerkClient, verifyToken } from "@clerk/backend";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AuthServer } from "../src/auth/server.ts";
import { latestCode, startTestAuth, wrongCode } from "./support/auth.ts";
import { loadNativeClerk, type NativeClerk } from "./support/clerk-native.ts";
import { testSecrets } from "./support/secrets.ts";

async function signUp(n: NativeClerk, auth: AuthServer, email: string) {
  const signUp = await n.clerk.client.signUp.create({ legalAccepted: true, emailAddress: email });
  await signUp.prepareEmailAddressVerification({ strategy: "email_code" });
  const done = await n.clerk.client.signUp.attemptEmailAddressVerification({ code: latestCode(auth, email) });
  await n.clerk.setActive({ session: done.createdSessionId });
  return done;
}

/** Calls the Frontend API as a native client does: form bodies, the client value in the authorization header. */
function fapiCaller(auth: AuthServer) {
  return async (path: string, token: string | null, body?: Record<string, string>) => {
    const res = await fetch(`${auth.url}/v1${path}${path.includes("?") ? "&" : "?"}_is_native=1`, {
      method: body ? "POST" : "GET",
      headers: { "content-type": "application/x-www-form-urlencoded", ...(token ? { authorization: token } : {}) },
      body: body ? new URLSearchParams(body) : undefined,
    });
    return { status: res.status, token: res.headers.get("authorization"), json: (await res.json()) as any };
  };
}

/** The service's first error code of a rejected SDK call. */
async function errorCodeOf(call: Promise<unknown>): Promise<string> {
  try {
    await call;
  } catch (err: any) {
    return err?.errors?.[0]?.code ?? `not an API error: ${err}`;
  }
  return "no error";
}

describe("authentication stand-in with unmodified clerk-js", () => {
  const cleanups: Array<() => unknown> = [];
  afterEach(async () => {
    while (cleanups.length) await cleanups.pop()!();
  });

  async function setUp(overrides = {}) {
    const auth = await startTestAuth(overrides);
    cleanups.push(() => auth.stop());
    const n = await loadNativeClerk(auth.publishableKey, auth.host);
    cleanups.push(() => n.restore());
    return { auth, n };
  }

  it("signs up with an e-mail code, issues tokens, keeps unsafe metadata, signs out and back in", async () => {
    const { auth, n } = await setUp();
    const s = testSecrets();
    expect(n.clerk.loaded).toBe(true);
    expect(n.clientToken()).toBeTruthy();

    const done = await signUp(n, auth, "Ada@Example.com");
    expect(done.status).toBe("complete");
    const userId = n.clerk.user.id;
    expect(userId).toMatch(/^user_/);
    expect(n.clerk.user.primaryEmailAddress.emailAddress).toBe("ada@example.com");

    const sessionToken = await n.clerk.session.getToken();
    const sdMain = await n.clerk.session.getToken({ template: "sd-main" });
    for (const token of [sessionToken, sdMain]) {
      const claims = await verifyToken(token, { jwtKey: s.sessionPublicKeyPem });
      expect(claims.sub).toBe(userId);
      expect(claims.sid).toBe(n.clerk.session.id);
      expect(claims.iss).toBe(auth.url);
      expect(claims.exp - claims.iat).toBeGreaterThan(15);
    }
    // The same tokens verify against the published key set too.
    const viaJwks = await verifyToken(sdMain, { secretKey: s.authSecretKey, apiUrl: auth.url, skipJwksCache: true });
    expect(viaJwks.email).toBe("ada@example.com");

    await n.clerk.user.update({ unsafeMetadata: { jazzAccountID: "co_z1", jazzAccountSeed: [1, 2, 3] } });
    expect(n.clerk.user.unsafeMetadata).toEqual({ jazzAccountID: "co_z1", jazzAccountSeed: [1, 2, 3] });
    const backend = createClerkClient({ secretKey: s.authSecretKey, apiUrl: auth.url });
    expect((await backend.users.getUser(userId)).unsafeMetadata).toEqual({ jazzAccountID: "co_z1", jazzAccountSeed: [1, 2, 3] });

    await n.clerk.signOut();
    expect(n.clerk.user).toBeFalsy();
    expect(n.clerk.session).toBeFalsy();

    const signIn = await n.clerk.client.signIn.create({ identifier: "ada@example.com", strategy: "email_code" });
    expect(signIn.status).toBe("needs_first_factor");
    const attempt = await n.clerk.client.signIn.attemptFirstFactor({ strategy: "email_code", code: latestCode(auth, "ada@example.com") });
    expect(attempt.status).toBe("complete");
    await n.clerk.setActive({ session: attempt.createdSessionId });
    expect(n.clerk.user.id).toBe(userId);
    expect(n.clerk.user.unsafeMetadata.jazzAccountID).toBe("co_z1");
  });

  it("shows metadata and organizations the back end writes, after a reload", async () => {
    const { auth, n } = await setUp();
    const s = testSecrets();
    await signUp(n, auth, "member@example.com");
    const userId = n.clerk.user.id;
    const backend = createClerkClient({ secretKey: s.authSecretKey, apiUrl: auth.url });
    await backend.users.updateUserMetadata(userId, { publicMetadata: { jazzWorkspaceIds: ["co_zpersonal"] } });
    const org = await backend.organizations.createOrganization({ name: "Team", createdBy: userId, publicMetadata: { jazzWorkspaceIds: ["co_zteam"] } });

    await n.clerk.user.reload();
    expect(n.clerk.user.publicMetadata).toEqual({ jazzWorkspaceIds: ["co_zpersonal"] });
    const memberships = await n.clerk.user.getOrganizationMemberships();
    expect(memberships.total_count).toBe(1);
    expect(memberships.data[0].organization.id).toBe(org.id);
    expect(memberships.data[0].organization.publicMetadata).toEqual({ jazzWorkspaceIds: ["co_zteam"] });
    expect(memberships.data[0].role).toBe("org:admin");

    await n.clerk.setActive({ organization: org.id });
    const claims = await verifyToken(await n.clerk.session.getToken({ skipCache: true }), { jwtKey: s.sessionPublicKeyPem });
    expect(claims.org_id).toBe(org.id);
  });

  it("resends codes: a new sign-in for the same address, a new code for the same sign-up", async () => {
    const { auth, n } = await setUp();
    const su = await n.clerk.client.signUp.create({ legalAccepted: true, emailAddress: "again@example.com" });
    await su.prepareEmailAddressVerification({ strategy: "email_code" });
    const first = latestCode(auth, "again@example.com");
    await n.clerk.client.signUp.prepareEmailAddressVerification({ strategy: "email_code" });
    expect(auth.mailbox.list("again@example.com")).toHaveLength(2);
    // Only the newest code counts once a new one was sent (unless both happen to be equal).
    const second = latestCode(auth, "again@example.com");
    if (first !== second) {
      expect(await errorCodeOf(n.clerk.client.signUp.attemptEmailAddressVerification({ code: first }))).toBe("form_code_incorrect");
    }
    const done = await n.clerk.client.signUp.attemptEmailAddressVerification({ code: second });
    expect(done.status).toBe("complete");
    await n.clerk.setActive({ session: done.createdSessionId });
    await n.clerk.signOut();

    await n.clerk.client.signIn.create({ identifier: "again@example.com", strategy: "email_code" });
    const firstSignIn = n.clerk.client.signIn.id;
    await n.clerk.client.signIn.create({ identifier: "again@example.com", strategy: "email_code" });
    expect(n.clerk.client.signIn.id).not.toBe(firstSignIn);
    expect(auth.mailbox.list("again@example.com")).toHaveLength(4);
    const attempt = await n.clerk.client.signIn.attemptFirstFactor({ strategy: "email_code", code: latestCode(auth, "again@example.com") });
    expect(attempt.status).toBe("complete");
  });

  it.each([
    ["sign-up of a known address", "form_identifier_exists"],
    ["sign-in of an unknown address", "form_identifier_not_found"],
  ])("refuses a %s with the service's error", async (what, expected) => {
    const { auth, n } = await setUp();
    if (what.startsWith("sign-up")) {
      await signUp(n, auth, "known@example.com");
      await n.clerk.signOut();
      expect(await errorCodeOf(n.clerk.client.signUp.create({ legalAccepted: true, emailAddress: "known@example.com" }))).toBe(expected);
    } else {
      expect(await errorCodeOf(n.clerk.client.signIn.create({ identifier: "nobody@example.com", strategy: "email_code" }))).toBe(expected);
    }
  });

  it("answers a wrong code with the service's message and stays signed out", async () => {
    const { auth, n } = await setUp();
    const su = await n.clerk.client.signUp.create({ legalAccepted: true, emailAddress: "wrong@example.com" });
    await su.prepareEmailAddressVerification({ strategy: "email_code" });
    let caught: any;
    try {
      await n.clerk.client.signUp.attemptEmailAddressVerification({ code: wrongCode(latestCode(auth, "wrong@example.com")) });
    } catch (err) {
      caught = err;
    }
    expect(caught?.errors?.[0]).toMatchObject({ code: "form_code_incorrect", longMessage: "Incorrect code" });
    expect(n.clerk.user).toBeFalsy();
    expect(Object.keys(auth.store.state.users)).toHaveLength(0);
  });

  it("locks a code on the sixth wrong attempt, even against the right code afterwards", async () => {
    const { auth, n } = await setUp();
    await signUp(n, auth, "lock@example.com");
    await n.clerk.signOut();
    await n.clerk.client.signIn.create({ identifier: "lock@example.com", strategy: "email_code" });
    const code = latestCode(auth, "lock@example.com");
    const attempt = (c: string) => errorCodeOf(n.clerk.client.signIn.attemptFirstFactor({ strategy: "email_code", code: c }));
    const results: string[] = [];
    for (let i = 0; i < 6; i++) results.push(await attempt(wrongCode(code)));
    expect(results).toEqual([...Array(5).fill("form_code_incorrect"), "verification_failed"]);
    expect(await attempt(code)).toBe("verification_failed");
    expect(n.clerk.user).toBeFalsy();

    // A new code starts over.
    await n.clerk.client.signIn.prepareFirstFactor({ strategy: "email_code", emailAddressId: n.clerk.client.signIn.supportedFirstFactors[0].emailAddressId });
    expect(latestCode(auth, "lock@example.com")).not.toBeUndefined();
    expect(await attempt(latestCode(auth, "lock@example.com"))).toBe("no error");
  });

  it("refuses an expired code", async () => {
    let clock = Date.now();
    const { auth, n } = await setUp({ now: () => clock, codeTtlMs: 60_000 });
    const su = await n.clerk.client.signUp.create({ legalAccepted: true, emailAddress: "late@example.com" });
    await su.prepareEmailAddressVerification({ strategy: "email_code" });
    clock += 61_000;
    expect(await errorCodeOf(n.clerk.client.signUp.attemptEmailAddressVerification({ code: latestCode(auth, "late@example.com") }))).toBe("verification_expired");
  });

  it("hands out a session token that the back end still accepts after an answer re-sent the session", async () => {
    // Only the clock is faked: the SDK's token cache, the service and the token check all read it.
    vi.useFakeTimers({ toFake: ["Date"] });
    try {
      const start = Date.now();
      const { auth, n } = await setUp();
      await signUp(n, auth, "later@example.com");
      // Half a token lifetime on, an answer carries the session again (here a reload of the user).
      vi.setSystemTime(start + 30_000);
      await n.clerk.user.reload();
      // The SDK still holds that token as fresh; the back end must still accept it.
      vi.setSystemTime(start + 70_000);
      const token = await n.clerk.session.getToken();
      const claims = await verifyToken(token, { jwtKey: testSecrets().sessionPublicKeyPem });
      expect(claims.sub).toBe(n.clerk.user.id);
    } finally {
      vi.useRealTimers();
    }
  });

  it("signs the user out when the service no longer honours the session", async () => {
    const { auth, n } = await setUp();
    await signUp(n, auth, "ended@example.com");
    const sessionId = n.clerk.session.id;
    auth.store.state.sessions[sessionId].status = "revoked";
    await n.clerk.session.getToken({ skipCache: true }).catch(() => null);
    await expect.poll(() => n.clerk.user ?? null).toBeNull();
  });

  describe("persistence", () => {
    let dir: string;
    afterEach(() => rmSync(dir, { recursive: true, force: true }));

    it("keeps users, sessions and the device's client across a restart", async () => {
      dir = mkdtempSync(join(tmpdir(), "auth-"));
      const first = await startTestAuth({ dataDir: dir });
      const n1 = await loadNativeClerk(first.publishableKey, first.host);
      await signUp(n1, first, "stay@example.com");
      const userId = n1.clerk.user.id;
      const token = n1.clientToken();
      n1.restore();
      const port = first.port;
      await first.stop();

      const second = await startTestAuth({ dataDir: dir, port });
      cleanups.push(() => second.stop());
      const n2 = await loadNativeClerk(second.publishableKey, second.host, token);
      cleanups.push(() => n2.restore());
      expect(n2.clerk.user?.id).toBe(userId);
      expect(await n2.clerk.session.getToken()).toBeTruthy();
    });
  });
});

describe("development mailbox endpoint", () => {
  it("lists codes to loopback callers without letting pages read them", async () => {
    const auth = await startTestAuth();
    try {
      const res = await fetch(`${auth.url}/v1/client/sign_ups?_is_native=1`, {
        method: "POST",
        headers: { "content-type": "application/x-www-form-urlencoded" },
        body: "email_address=mail%40example.com&strategy=email_code",
      });
      expect(res.status).toBe(200);
      const box = await fetch(`${auth.url}/dev/mailbox?email=mail@example.com`, { headers: { origin: "app://localhost" } });
      expect(box.headers.get("access-control-allow-origin")).toBeNull();
      const { messages } = (await box.json()) as { messages: Array<{ to: string; code: string }> };
      expect(messages).toHaveLength(1);
      expect(messages[0]).toMatchObject({ to: "mail@example.com" });
      expect(messages[0].code).toMatch(/^\d{6}$/);
    } finally {
      await auth.stop();
    }
  });
});

describe("Frontend API over plain HTTP calls", () => {
  it("never lets one device's client use another device's session", async () => {
    const auth = await startTestAuth();
    try {
      const call = fapiCaller(auth);
      // Device A signs up.
      const a = await call("/client", null);
      const tokenA = a.token!;
      const su = await call("/client/sign_ups", tokenA, { email_address: "dev-a@example.com", strategy: "email_code" });
      const done = await call(`/client/sign_ups/${su.json.response.id}/attempt_verification`, tokenA, { strategy: "email_code", code: latestCode(auth, "dev-a@example.com") });
      const sessionId = done.json.response.created_session_id;
      expect((await call(`/client/sessions/${sessionId}/tokens`, tokenA, {})).status).toBe(200);

      // Device B knows the session id but not A's client value.
      const tokenB = (await call("/client", null)).token!;
      expect(tokenB).not.toBe(tokenA);
      expect((await call(`/client/sessions/${sessionId}/tokens`, tokenB, {})).status).toBe(401);
      expect((await call(`/client/sessions/${sessionId}/tokens/sd-main`, tokenB, {})).status).toBe(401);
      expect((await call(`/me?_clerk_session_id=${sessionId}`, tokenB)).status).toBe(401);
      expect((await call(`/client/sessions/${sessionId}/touch`, tokenB, {})).status).toBe(404);

      // The user may change unsafe metadata but never the public metadata the back end's rights rest on.
      const patched = await call(`/me?_method=PATCH&_clerk_session_id=${sessionId}`, tokenA, {
        public_metadata: JSON.stringify({ jazzWorkspaceIds: ["co_zstolen"] }),
        unsafe_metadata: JSON.stringify({ jazzAccountID: "co_zmine" }),
      });
      expect(patched.status).toBe(200);
      expect(patched.json.response.public_metadata).toEqual({});
      expect(patched.json.response.unsafe_metadata).toEqual({ jazzAccountID: "co_zmine" });

      // Neither the client values nor the codes are stored in clear.
      const stored = JSON.stringify(auth.store.state);
      expect(stored).not.toContain(tokenA);
      expect(stored).not.toContain(latestCode(auth, "dev-a@example.com"));
    } finally {
      await auth.stop();
    }
  });
});

describe("session tokens carried in client answers", () => {
  // clerk-js caches the token a session object carries as if it had been issued on arrival, and uses it for
  // its whole lifetime from then on; an older token would reach the back end after it expired.
  it.each([
    ["reading the client", "GET", "/client"],
    ["touching the session", "POST", "/client/sessions/:sid/touch"],
    ["changing the user", "POST", "/me?_method=PATCH&_clerk_session_id=:sid"],
    ["reading the user", "GET", "/me?_clerk_session_id=:sid"],
  ])("are issued at the time of the answer when %s", async (_what, method, pathTemplate) => {
    let clock = Date.now();
    const auth = await startTestAuth({ now: () => clock, tokenLifetimeSeconds: 60 });
    try {
      const fapi = fapiCaller(auth);
      const call = async (path: string, token: string | null, body?: Record<string, string>) => {
        const answer = await fapi(path, token, body);
        expect(answer.status).toBe(200);
        return answer.json;
      };
      const clientToken = (await fapi("/client", null)).token;
      const su = await call("/client/sign_ups", clientToken, { email_address: "fresh@example.com", strategy: "email_code" });
      const done = await call(`/client/sign_ups/${su.response.id}/attempt_verification`, clientToken, {
        strategy: "email_code",
        code: latestCode(auth, "fresh@example.com"),
      });
      const sid = done.response.created_session_id;
      await call(`/client/sessions/${sid}/touch`, clientToken, {});

      clock += 30_000;
      const path = pathTemplate.replace(":sid", sid);
      const answer = await call(path, clientToken, method === "POST" ? {} : undefined);
      const carried = answer.client.sessions.map((s: any) => s.last_active_token?.jwt).filter(Boolean);
      expect(carried).toHaveLength(1);
      const claims = JSON.parse(Buffer.from(carried[0].split(".")[1], "base64url").toString());
      expect(claims.sid).toBe(sid);
      expect(claims.iat).toBe(Math.floor(clock / 1000));
      expect(claims.exp - claims.iat).toBe(60);
    } finally {
      await auth.stop();
    }
  });
});

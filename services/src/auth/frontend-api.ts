import { checkCode, issueCode, unverified } from "./codes.ts";
import { environmentJSON } from "./environment.ts";
import { ApiError, emailTaken, invalidParam, missingParam, notFound, signedOut } from "./errors.ts";
import { clientJSON, membershipJSON, sessionJSON, signInJSON, signUpJSON, userJSON } from "./fapi-json.ts";
import type { Mailbox } from "./mailbox.ts";
import { newId, type AuthStore, type ClientRecord, type CodeVerification, type SessionRecord, type SignInRecord, type SignUpRecord, type UserRecord } from "./store.ts";
import type { TokenSigner } from "./tokens.ts";

/** The token template the application asks for besides the plain session token. */
export const SD_MAIN_TEMPLATE = "sd-main";

export interface FapiRequest {
  /** The effective method (a POST's `_method` already applied). */
  method: string;
  /** Path below /v1, e.g. "/client/sign_ups". */
  path: string;
  query: URLSearchParams;
  body: Record<string, string>;
  /** The client's bearer value from the Authorization header, if any. */
  clientToken: string | null;
  /** Origin of the calling page, if it sent one. */
  origin: string | null;
}

export interface FapiResponse {
  status: number;
  body: unknown;
  /** A new client bearer value the device must keep (sent as the Authorization response header). */
  clientToken?: string;
}

export interface FrontendApiOptions {
  appName: string;
  codeTtlMs: number;
  sessionTtlMs: number;
  now?: () => number;
  /** Told of each new user before its sign-up is answered, as the service's webhooks tell the maker's back end. */
  userCreated?: { current: ((userId: string) => Promise<void>) | null };
}

const EMAIL_RE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

function parseMetadata(raw: string | undefined, param: string): Record<string, unknown> | undefined {
  if (raw === undefined) return undefined;
  try {
    const value = JSON.parse(raw);
    if (value && typeof value === "object" && !Array.isArray(value)) return value as Record<string, unknown>;
  } catch {
    // reported below
  }
  throw invalidParam(param, "must be a JSON object");
}

function optionalName(raw: string | undefined): string | null | undefined {
  if (raw === undefined) return undefined;
  const trimmed = raw.trim();
  return trimmed === "" ? null : trimmed.slice(0, 256);
}

/** The subset of the authentication service's Frontend API that clerk-js uses for e-mail code sign-in. */
export class FrontendApi {
  /** The latest session token of each session, with the second it was issued in. */
  private readonly tokens = new Map<string, { jwt: string; issuedAt: number }>();
  private readonly now: () => number;

  constructor(
    private readonly store: AuthStore,
    private readonly signer: TokenSigner,
    private readonly mailbox: Mailbox,
    private readonly opts: FrontendApiOptions,
  ) {
    this.now = opts.now ?? Date.now;
  }

  async handle(req: FapiRequest): Promise<FapiResponse> {
    try {
      return await this.route(req);
    } catch (err) {
      if (err instanceof ApiError) return { status: err.status, body: err.toJSON() };
      throw err;
    }
  }

  private async route(req: FapiRequest): Promise<FapiResponse> {
    const { method, path } = req;
    if (method === "GET" && path === "/environment") return { status: 200, body: environmentJSON(this.opts.appName) };

    let m: RegExpExecArray | null;
    const ctx = this.resolveClient(req);
    const reply = async (response: unknown, status = 200): Promise<FapiResponse> => {
      this.store.save();
      return { status, body: { response, client: await this.clientBody(ctx.client, req) }, clientToken: ctx.newToken };
    };

    if (path === "/client") {
      if (method === "GET") return reply(await this.clientBody(ctx.client, req));
      if (method === "PUT" || method === "POST") return reply(await this.clientBody(ctx.client, req));
      if (method === "DELETE") {
        this.endSessions(ctx.client, "ended");
        delete this.store.state.clients[ctx.client.id];
        this.store.save();
        return { status: 200, body: { response: null, client: null } };
      }
    }

    if (method === "POST" && path === "/client/sign_ups") return reply(this.createSignUp(ctx.client, req.body));
    if ((m = /^\/client\/sign_ups\/([^/]+)(?:\/(prepare_verification|attempt_verification))?$/.exec(path))) {
      const signUp = this.store.state.signUps[decodeURIComponent(m[1])];
      if (!signUp || signUp.clientId !== ctx.client.id) throw notFound("sign up");
      if (!m[2] && method === "GET") return reply(signUpJSON(signUp));
      if (!m[2] && method === "PATCH") return reply(this.updateSignUp(signUp, req.body));
      if (m[2] === "prepare_verification" && method === "POST") return reply(this.prepareSignUp(signUp, req.body));
      if (m[2] === "attempt_verification" && method === "POST") return reply(await this.attemptSignUp(ctx.client, signUp, req.body));
    }

    if (method === "POST" && path === "/client/sign_ins") return reply(this.createSignIn(ctx.client, req.body));
    if ((m = /^\/client\/sign_ins\/([^/]+)(?:\/(prepare_first_factor|attempt_first_factor))?$/.exec(path))) {
      const signIn = this.store.state.signIns[decodeURIComponent(m[1])];
      if (!signIn || signIn.clientId !== ctx.client.id) throw notFound("sign in");
      if (!m[2] && method === "GET") return reply(signInJSON(this.store, signIn));
      if (m[2] === "prepare_first_factor" && method === "POST") return reply(this.prepareSignIn(signIn, req.body));
      if (m[2] === "attempt_first_factor" && method === "POST") return reply(this.attemptSignIn(ctx.client, signIn, req.body));
    }

    if (method === "DELETE" && path === "/client/sessions") {
      this.endSessions(ctx.client, "ended");
      return reply(await this.clientBody(ctx.client, req));
    }
    if ((m = /^\/client\/sessions\/([^/]+)(?:\/(touch|end|remove|tokens)(?:\/([^/]+))?)?$/.exec(path))) {
      const session = this.store.state.sessions[decodeURIComponent(m[1])];
      const owned = session && session.clientId === ctx.client.id ? session : undefined;
      if (m[2] === "tokens" && method === "POST") {
        const live = owned && this.liveSession(owned);
        if (!live) throw signedOut();
        const template = m[3] ? decodeURIComponent(m[3]) : null;
        return { status: 200, body: { object: "token", jwt: await this.mint(live, template, req) }, clientToken: ctx.newToken };
      }
      if (!owned) throw notFound("session");
      if (!m[2] && method === "GET") return reply(sessionJSON(this.store, owned, null));
      if (m[2] === "touch" && method === "POST") return reply(await this.touch(ctx.client, owned, req));
      if ((m[2] === "end" || m[2] === "remove") && method === "POST") {
        owned.status = m[2] === "end" ? "ended" : "removed";
        owned.updatedAt = this.now();
        return reply(sessionJSON(this.store, owned, null));
      }
    }

    if (path === "/me" || path.startsWith("/me/")) {
      const session = this.currentSession(ctx.client, req.query.get("_clerk_session_id"));
      if (!session) throw signedOut();
      const user = this.store.state.users[session.userId];
      if (!user) throw signedOut();
      if (path === "/me" && method === "GET") return reply(userJSON(this.store, user));
      if (path === "/me" && method === "PATCH") return reply(this.updateUser(user, req.body));
      if (path === "/me/organization_memberships" && method === "GET") {
        const data = this.store.membershipsOfUser(user.id).map((mm) => membershipJSON(this.store, mm));
        return reply({ data, total_count: data.length });
      }
    }

    throw notFound("endpoint");
  }

  // ---- clients and sessions ----

  private resolveClient(req: FapiRequest): { client: ClientRecord; newToken?: string } {
    const existing = req.clientToken ? this.store.clientByToken(req.clientToken) : undefined;
    if (existing) return { client: existing };
    const { client, token } = this.store.createClient(this.now());
    return { client, newToken: token };
  }

  private liveSession(s: SessionRecord): SessionRecord | undefined {
    if (s.status !== "active") return undefined;
    if (s.expireAt <= this.now()) {
      s.status = "expired";
      this.store.save();
      return undefined;
    }
    return s;
  }

  private currentSession(client: ClientRecord, requested: string | null): SessionRecord | undefined {
    const id = requested ?? client.lastActiveSessionId;
    const s = id ? this.store.state.sessions[id] : undefined;
    return s && s.clientId === client.id ? this.liveSession(s) : undefined;
  }

  private endSessions(client: ClientRecord, status: SessionRecord["status"]): void {
    const now = this.now();
    for (const id of client.sessionIds) {
      const s = this.store.state.sessions[id];
      if (s && s.status === "active") {
        s.status = status;
        s.updatedAt = now;
        this.tokens.delete(id);
      }
    }
    client.lastActiveSessionId = null;
    client.updatedAt = now;
  }

  private createSession(client: ClientRecord, user: UserRecord): SessionRecord {
    // One signed-in user per client: a new session ends the client's others.
    this.endSessions(client, "ended");
    const now = this.now();
    const session: SessionRecord = {
      id: newId("sess"),
      clientId: client.id,
      userId: user.id,
      status: "active",
      lastActiveOrganizationId: null,
      createdAt: now,
      updatedAt: now,
      lastActiveAt: now,
      expireAt: now + this.opts.sessionTtlMs,
      abandonAt: now + this.opts.sessionTtlMs,
    };
    this.store.state.sessions[session.id] = session;
    client.sessionIds.push(session.id);
    client.lastActiveSessionId = session.id;
    client.updatedAt = now;
    user.lastSignInAt = now;
    return session;
  }

  private async touch(client: ClientRecord, session: SessionRecord, req: FapiRequest) {
    const live = this.liveSession(session);
    if (!live) throw signedOut();
    const orgId = req.body.active_organization_id;
    if (orgId !== undefined) {
      const member = this.store.membershipsOfUser(live.userId).some((mm) => mm.organizationId === orgId);
      live.lastActiveOrganizationId = orgId && member ? orgId : null;
    }
    const now = this.now();
    live.lastActiveAt = now;
    live.updatedAt = now;
    client.lastActiveSessionId = live.id;
    return sessionJSON(this.store, live, await this.currentToken(live, req));
  }

  /**
   * The session token that a session object carries: issued in this very second. clerk-js caches a carried
   * token as if it had just been issued and uses it for its whole lifetime from then on, so an older one would
   * reach the back end after it expired.
   */
  private async currentToken(session: SessionRecord, req: FapiRequest): Promise<string> {
    const latest = this.tokens.get(session.id);
    if (latest && latest.issuedAt === Math.floor(this.now() / 1000)) return latest.jwt;
    return this.mint(session, null, req);
  }

  /** Signs a session token, or one of the named template. */
  private async mint(session: SessionRecord, template: string | null, req: FapiRequest): Promise<string> {
    const user = this.store.state.users[session.userId];
    if (!user) throw signedOut();
    const claims: Record<string, unknown> & { sub: string; sid: string } = {
      sub: user.id,
      sid: session.id,
      azp: req.origin ?? "app://localhost",
    };
    const orgId = session.lastActiveOrganizationId;
    const membership = orgId && this.store.membershipsOfUser(user.id).find((mm) => mm.organizationId === orgId);
    if (membership) {
      claims.org_id = membership.organizationId;
      claims.org_role = membership.role;
      claims.org_slug = this.store.state.organizations[membership.organizationId]?.slug;
    }
    if (template !== null) {
      if (template !== SD_MAIN_TEMPLATE) throw notFound("JWT template");
      claims.email = user.email;
      claims.name = [user.firstName, user.lastName].filter(Boolean).join(" ") || null;
    }
    const now = this.now();
    const jwt = await this.signer.sign(claims, now);
    if (template === null) this.tokens.set(session.id, { jwt, issuedAt: Math.floor(now / 1000) });
    return jwt;
  }

  private async clientBody(client: ClientRecord, req: FapiRequest) {
    if (!this.store.state.clients[client.id]) return null;
    const jwts = new Map<string, string>();
    for (const id of client.sessionIds) {
      const session = this.store.state.sessions[id];
      const live = session && this.liveSession(session);
      if (live) jwts.set(id, await this.currentToken(live, req));
    }
    return clientJSON(this.store, client, jwts);
  }

  // ---- sign-up ----

  private createSignUp(client: ClientRecord, body: Record<string, string>) {
    const email = body.email_address?.trim().toLowerCase();
    if (!email) throw missingParam("email_address");
    if (!EMAIL_RE.test(email)) throw invalidParam("email_address", "must be a valid email address.");
    if (this.store.userByEmail(email)) {
      throw emailTaken();
    }
    const now = this.now();
    const signUp = {
      id: newId("sua"),
      clientId: client.id,
      email,
      firstName: optionalName(body.first_name) ?? null,
      lastName: optionalName(body.last_name) ?? null,
      username: null,
      unsafeMetadata: parseMetadata(body.unsafe_metadata, "unsafe_metadata") ?? {},
      legalAccepted: body.legal_accepted === "true",
      status: "missing_requirements" as const,
      verification: unverified(),
      createdUserId: null,
      createdSessionId: null,
      createdAt: now,
      abandonAt: now + 24 * 3600_000,
    };
    this.store.state.signUps[signUp.id] = signUp;
    client.signUpId = signUp.id;
    client.updatedAt = now;
    if (body.strategy === "email_code") this.sendCode(signUp.email, signUp.verification, "sign up");
    return signUpJSON(signUp);
  }

  private updateSignUp(signUp: SignUpRecord, body: Record<string, string>) {
    if (signUp.status === "complete") throw new ApiError(400, "sign_up_already_completed", "This sign up has already been completed.");
    const first = optionalName(body.first_name);
    const last = optionalName(body.last_name);
    if (first !== undefined) signUp.firstName = first;
    if (last !== undefined) signUp.lastName = last;
    const meta = parseMetadata(body.unsafe_metadata, "unsafe_metadata");
    if (meta) signUp.unsafeMetadata = meta;
    if (body.legal_accepted !== undefined) signUp.legalAccepted = body.legal_accepted === "true";
    return signUpJSON(signUp);
  }

  private prepareSignUp(signUp: SignUpRecord, body: Record<string, string>) {
    if (body.strategy !== "email_code") throw invalidParam("strategy", "is not supported.");
    if (signUp.status === "complete") throw new ApiError(400, "verification_already_verified", "This email address has already been verified.");
    this.sendCode(signUp.email, signUp.verification, "sign up");
    return signUpJSON(signUp);
  }

  private async attemptSignUp(client: ClientRecord, signUp: SignUpRecord, body: Record<string, string>) {
    if (body.strategy !== undefined && body.strategy !== "email_code") throw invalidParam("strategy", "is not supported.");
    this.checkSubmittedCode(signUp.verification, body.code);
    if (this.store.userByEmail(signUp.email)) {
      throw emailTaken();
    }
    const now = this.now();
    const user: UserRecord = {
      id: newId("user"),
      emailAddressId: newId("idn"),
      email: signUp.email,
      firstName: signUp.firstName,
      lastName: signUp.lastName,
      username: signUp.username,
      publicMetadata: {},
      privateMetadata: {},
      unsafeMetadata: signUp.unsafeMetadata,
      legalAcceptedAt: signUp.legalAccepted ? now : null,
      lastSignInAt: null,
      createdAt: now,
      updatedAt: now,
    };
    this.store.state.users[user.id] = user;
    const session = this.createSession(client, user);
    signUp.status = "complete";
    signUp.createdUserId = user.id;
    signUp.createdSessionId = session.id;
    // A listener's failure does not undo the sign-up.
    await this.opts.userCreated?.current?.(user.id).catch((err) => console.error("auth: the new-user listener failed", err));
    return signUpJSON(signUp);
  }

  // ---- sign-in ----

  private createSignIn(client: ClientRecord, body: Record<string, string>) {
    const identifier = body.identifier?.trim().toLowerCase();
    if (!identifier) throw missingParam("identifier");
    if (body.strategy !== undefined && body.strategy !== "email_code") throw invalidParam("strategy", "is not supported.");
    if (this.currentSession(client, null)) {
      throw new ApiError(400, "session_exists", "You're already signed in.", "You're already signed in.");
    }
    const user = this.store.userByEmail(identifier);
    if (!user) {
      throw new ApiError(422, "form_identifier_not_found", "Couldn't find your account.", "Couldn't find your account.", { param_name: "identifier" });
    }
    const now = this.now();
    const signIn = {
      id: newId("sia"),
      clientId: client.id,
      identifier: user.email,
      userId: user.id,
      status: "needs_first_factor" as const,
      verification: unverified(),
      createdSessionId: null,
      createdAt: now,
      abandonAt: now + 24 * 3600_000,
    };
    this.store.state.signIns[signIn.id] = signIn;
    client.signInId = signIn.id;
    client.updatedAt = now;
    if (body.strategy === "email_code") this.sendCode(user.email, signIn.verification, "sign in");
    return signInJSON(this.store, signIn);
  }

  private prepareSignIn(signIn: SignInRecord, body: Record<string, string>) {
    if (body.strategy !== "email_code") throw invalidParam("strategy", "is not supported.");
    if (signIn.status === "complete") throw new ApiError(400, "sign_in_already_completed", "This sign in has already been completed.");
    this.sendCode(signIn.identifier, signIn.verification, "sign in");
    return signInJSON(this.store, signIn);
  }

  private attemptSignIn(client: ClientRecord, signIn: SignInRecord, body: Record<string, string>) {
    if (body.strategy !== "email_code") throw invalidParam("strategy", "is not supported.");
    this.checkSubmittedCode(signIn.verification, body.code);
    const user = this.store.state.users[signIn.userId];
    if (!user) throw new ApiError(422, "form_identifier_not_found", "Couldn't find your account.");
    const session = this.createSession(client, user);
    signIn.status = "complete";
    signIn.createdSessionId = session.id;
    return signInJSON(this.store, signIn);
  }

  // ---- codes ----

  private sendCode(to: string, verification: CodeVerification, purpose: string): void {
    const code = issueCode(verification, this.now(), this.opts.codeTtlMs);
    this.mailbox.deliver({ to, subject: `${code} is your ${this.opts.appName} ${purpose} code`, code, sentAt: this.now() });
  }

  /** Throws the service's error unless the code is right; wrong attempts are saved even when refused. */
  private checkSubmittedCode(verification: CodeVerification, code: string | undefined): void {
    if (!code) throw missingParam("code");
    const result = checkCode(verification, code, this.now());
    if (result === "ok") return;
    this.store.save();
    switch (result) {
      case "incorrect":
        throw new ApiError(422, "form_code_incorrect", "is incorrect", "Incorrect code", { param_name: "code" });
      case "expired":
        throw new ApiError(422, "verification_expired", "This code has expired.", "This code has expired. Request a new code and try again.", { param_name: "code" });
      case "locked":
        throw new ApiError(422, "verification_failed", "Too many failed attempts.", "Too many failed attempts. Request a new code and try again.", { param_name: "code" });
      case "not_sent":
        throw new ApiError(400, "verification_not_sent", "No code has been sent.", "Request a code before verifying.");
      case "already_verified":
        throw new ApiError(400, "verification_already_verified", "This code has already been used.");
    }
  }

  // ---- the signed-in user ----

  private updateUser(user: UserRecord, body: Record<string, string>) {
    const first = optionalName(body.first_name);
    const last = optionalName(body.last_name);
    const username = optionalName(body.username);
    if (first !== undefined) user.firstName = first;
    if (last !== undefined) user.lastName = last;
    if (username !== undefined) user.username = username;
    const meta = parseMetadata(body.unsafe_metadata, "unsafe_metadata");
    if (meta) user.unsafeMetadata = meta;
    user.updatedAt = this.now();
    return userJSON(this.store, user);
  }
}

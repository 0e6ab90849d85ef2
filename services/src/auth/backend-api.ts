import { timingSafeEqual } from "node:crypto";
import { ApiError, invalidParam, missingParam, notFound } from "./errors.ts";
import { membershipJSON, organizationJSON, userJSON } from "./fapi-json.ts";
import { newId, type AuthStore, type Metadata, type OrganizationRecord, type UserRecord } from "./store.ts";
import type { TokenSigner } from "./tokens.ts";

export interface BapiRequest {
  method: string;
  /** Path below /v1, e.g. "/users/user_123". */
  path: string;
  query: URLSearchParams;
  body: Record<string, unknown>;
  /** The bearer secret the caller presented. */
  secret: string | null;
}

export interface BapiResponse {
  status: number;
  body: unknown;
}

/** Merges metadata the way the service does: nested objects merge, null removes a key. */
export function mergeMetadata(target: Metadata, patch: unknown): Metadata {
  if (!patch || typeof patch !== "object" || Array.isArray(patch)) throw invalidParam("metadata", "must be an object");
  const out: Metadata = { ...target };
  for (const [key, value] of Object.entries(patch as Metadata)) {
    if (value === null) delete out[key];
    else if (typeof value === "object" && !Array.isArray(value) && out[key] && typeof out[key] === "object" && !Array.isArray(out[key])) {
      out[key] = mergeMetadata(out[key] as Metadata, value);
    } else out[key] = value;
  }
  return out;
}

function secretMatches(given: string | null, expected: string): boolean {
  if (!given) return false;
  const a = Buffer.from(given);
  const b = Buffer.from(expected);
  return a.length === b.length && timingSafeEqual(a, b);
}

function slugify(name: string): string {
  return name.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "").slice(0, 60) || "org";
}

/** The subset of the authentication service's Backend API that @clerk/backend calls for the back end. */
export class BackendApi {
  constructor(
    private readonly store: AuthStore,
    private readonly signer: TokenSigner,
    private readonly secretKey: string,
    private readonly now: () => number = Date.now,
  ) {}

  async handle(req: BapiRequest): Promise<BapiResponse> {
    try {
      if (!secretMatches(req.secret, this.secretKey)) {
        throw new ApiError(401, "authentication_invalid", "Unauthorized request", "The provided Clerk Secret Key is invalid.");
      }
      return this.route(req);
    } catch (err) {
      if (err instanceof ApiError) return { status: err.status, body: err.toJSON() };
      throw err;
    }
  }

  private ok(body: unknown): BapiResponse {
    return { status: 200, body };
  }

  private route(req: BapiRequest): BapiResponse {
    const { method, path, query, body } = req;
    let m: RegExpExecArray | null;
    if (method === "GET" && path === "/jwks") return this.ok(this.signer.jwks());

    if (method === "GET" && (path === "/users" || path === "/users/count")) {
      const emails = query.getAll("email_address").map((e) => e.trim().toLowerCase());
      const ids = query.getAll("user_id");
      let users = Object.values(this.store.state.users)
        .filter((u) => (emails.length === 0 || emails.includes(u.email)) && (ids.length === 0 || ids.includes(u.id)))
        .sort((a, b) => b.createdAt - a.createdAt);
      if (path === "/users/count") return this.ok({ object: "total_count", total_count: users.length });
      const offset = Number(query.get("offset") ?? 0) || 0;
      const limit = Number(query.get("limit") ?? 10) || 10;
      users = users.slice(offset, offset + limit);
      return this.ok(users.map((u) => this.userBody(u)));
    }
    if ((m = /^\/users\/([^/]+)(\/metadata|\/organization_memberships)?$/.exec(path))) {
      const user = this.store.state.users[decodeURIComponent(m[1])];
      if (!user) throw notFound("user");
      if (!m[2] && method === "GET") return this.ok(this.userBody(user));
      if (m[2] === "/metadata" && method === "PATCH") {
        if (body.public_metadata !== undefined) user.publicMetadata = mergeMetadata(user.publicMetadata, body.public_metadata);
        if (body.private_metadata !== undefined) user.privateMetadata = mergeMetadata(user.privateMetadata, body.private_metadata);
        if (body.unsafe_metadata !== undefined) user.unsafeMetadata = mergeMetadata(user.unsafeMetadata, body.unsafe_metadata);
        user.updatedAt = this.now();
        this.store.save();
        return this.ok(this.userBody(user));
      }
      if (m[2] === "/organization_memberships" && method === "GET") {
        const data = this.store.membershipsOfUser(user.id).map((mm) => this.membershipBody(mm.id));
        return this.ok({ data, total_count: data.length });
      }
    }

    if (path === "/organizations" && method === "POST") return this.ok(this.createOrganization(body));
    if (path === "/organizations" && method === "GET") {
      const data = Object.values(this.store.state.organizations).map((o) => this.organizationBody(o));
      return this.ok({ data, total_count: data.length });
    }
    if ((m = /^\/organizations\/([^/]+)(?:\/(metadata|memberships)(?:\/([^/]+))?)?$/.exec(path))) {
      const key = decodeURIComponent(m[1]);
      const org = this.store.state.organizations[key] ?? Object.values(this.store.state.organizations).find((o) => o.slug === key);
      if (!org) throw notFound("organization");
      if (!m[2] && method === "GET") return this.ok(this.organizationBody(org));
      if (m[2] === "metadata" && !m[3] && method === "PATCH") {
        if (body.public_metadata !== undefined) org.publicMetadata = mergeMetadata(org.publicMetadata, body.public_metadata);
        if (body.private_metadata !== undefined) org.privateMetadata = mergeMetadata(org.privateMetadata, body.private_metadata);
        org.updatedAt = this.now();
        this.store.save();
        return this.ok(this.organizationBody(org));
      }
      if (m[2] === "memberships" && !m[3] && method === "GET") {
        const data = this.store.membershipsOfOrganization(org.id).map((mm) => this.membershipBody(mm.id));
        return this.ok({ data, total_count: data.length });
      }
      if (m[2] === "memberships" && !m[3] && method === "POST") {
        const userId = typeof body.user_id === "string" ? body.user_id : "";
        const role = typeof body.role === "string" && body.role ? body.role : "org:member";
        if (!this.store.state.users[userId]) throw notFound("user");
        if (this.store.membershipsOfOrganization(org.id).some((mm) => mm.userId === userId)) {
          throw new ApiError(422, "already_a_member_in_organization", "Already a member", "The user is already a member of this organization.");
        }
        return this.ok(this.membershipBody(this.addMembership(org, userId, role)));
      }
      if (m[2] === "memberships" && m[3] && method === "DELETE") {
        const userId = decodeURIComponent(m[3]);
        const membership = this.store.membershipsOfOrganization(org.id).find((mm) => mm.userId === userId);
        if (!membership) throw notFound("membership");
        const body = this.membershipBody(membership.id);
        delete this.store.state.memberships[membership.id];
        this.store.save();
        return this.ok(body);
      }
    }
    throw notFound("endpoint");
  }

  private createOrganization(body: Record<string, unknown>) {
    const name = typeof body.name === "string" ? body.name.trim() : "";
    if (!name) throw missingParam("name");
    const createdBy = typeof body.created_by === "string" ? body.created_by : null;
    if (createdBy && !this.store.state.users[createdBy]) throw notFound("user");
    const now = this.now();
    const org: OrganizationRecord = {
      id: newId("org"),
      name: name.slice(0, 256),
      slug: typeof body.slug === "string" && body.slug ? slugify(body.slug) : `${slugify(name)}-${now.toString(36)}`,
      createdBy,
      publicMetadata: body.public_metadata ? mergeMetadata({}, body.public_metadata) : {},
      privateMetadata: body.private_metadata ? mergeMetadata({}, body.private_metadata) : {},
      createdAt: now,
      updatedAt: now,
    };
    this.store.state.organizations[org.id] = org;
    if (createdBy) this.addMembership(org, createdBy, "org:admin");
    this.store.save();
    return this.organizationBody(org);
  }

  private addMembership(org: OrganizationRecord, userId: string, role: string): string {
    const now = this.now();
    const id = newId("orgmem");
    this.store.state.memberships[id] = { id, organizationId: org.id, userId, role, createdAt: now, updatedAt: now };
    this.store.save();
    return id;
  }

  private userBody(user: UserRecord) {
    return { ...userJSON(this.store, user), private_metadata: user.privateMetadata, banned: false, locked: false, last_active_at: user.lastSignInAt };
  }

  private organizationBody(org: OrganizationRecord) {
    return {
      ...organizationJSON(org, this.store.membershipsOfOrganization(org.id).length),
      private_metadata: org.privateMetadata,
      created_by: org.createdBy,
    };
  }

  private membershipBody(id: string) {
    const mm = this.store.state.memberships[id];
    const org = this.store.state.organizations[mm.organizationId];
    return { ...membershipJSON(this.store, mm), private_metadata: {}, organization: this.organizationBody(org) };
  }
}

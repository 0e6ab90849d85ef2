import { createHash, randomBytes } from "node:crypto";
import { join } from "node:path";
import { readJsonFile, writeFileAtomic } from "../json-file.ts";

export type Metadata = Record<string, unknown>;

export interface UserRecord {
  id: string;
  emailAddressId: string;
  email: string;
  firstName: string | null;
  lastName: string | null;
  username: string | null;
  publicMetadata: Metadata;
  privateMetadata: Metadata;
  unsafeMetadata: Metadata;
  legalAcceptedAt: number | null;
  lastSignInAt: number | null;
  createdAt: number;
  updatedAt: number;
}

export interface OrganizationRecord {
  id: string;
  name: string;
  slug: string;
  createdBy: string | null;
  publicMetadata: Metadata;
  privateMetadata: Metadata;
  createdAt: number;
  updatedAt: number;
}

export interface MembershipRecord {
  id: string;
  organizationId: string;
  userId: string;
  role: string;
  createdAt: number;
  updatedAt: number;
}

/** A one-time code sent by e-mail; only its hash is kept. */
export interface CodeVerification {
  status: "unverified" | "verified" | "failed" | "expired";
  strategy: "email_code" | null;
  codeHash: string | null;
  attempts: number;
  expireAt: number | null;
}

export interface SignUpRecord {
  id: string;
  clientId: string;
  email: string;
  firstName: string | null;
  lastName: string | null;
  username: string | null;
  unsafeMetadata: Metadata;
  legalAccepted: boolean;
  status: "missing_requirements" | "complete" | "abandoned";
  verification: CodeVerification;
  createdUserId: string | null;
  createdSessionId: string | null;
  createdAt: number;
  abandonAt: number;
}

export interface SignInRecord {
  id: string;
  clientId: string;
  identifier: string;
  userId: string;
  status: "needs_first_factor" | "complete" | "abandoned";
  verification: CodeVerification;
  createdSessionId: string | null;
  createdAt: number;
  abandonAt: number;
}

export interface SessionRecord {
  id: string;
  clientId: string;
  userId: string;
  status: "active" | "ended" | "removed" | "revoked" | "expired";
  lastActiveOrganizationId: string | null;
  createdAt: number;
  updatedAt: number;
  lastActiveAt: number;
  expireAt: number;
  abandonAt: number;
}

/** A device's client: identified by a bearer value whose hash alone is stored. */
export interface ClientRecord {
  id: string;
  tokenHash: string;
  signUpId: string | null;
  signInId: string | null;
  sessionIds: string[];
  lastActiveSessionId: string | null;
  createdAt: number;
  updatedAt: number;
}

export interface AuthState {
  users: Record<string, UserRecord>;
  organizations: Record<string, OrganizationRecord>;
  memberships: Record<string, MembershipRecord>;
  clients: Record<string, ClientRecord>;
  sessions: Record<string, SessionRecord>;
  signUps: Record<string, SignUpRecord>;
  signIns: Record<string, SignInRecord>;
}

const emptyState = (): AuthState => ({
  users: {},
  organizations: {},
  memberships: {},
  clients: {},
  sessions: {},
  signUps: {},
  signIns: {},
});

/** Ids in the service's style: a prefix and 27 base-62-ish characters. */
export function newId(prefix: string): string {
  return `${prefix}_${randomBytes(20).toString("base64url").replace(/[-_]/g, "").slice(0, 27).padEnd(27, "0")}`;
}

export function sha256(value: string): string {
  return createHash("sha256").update(value).digest("hex");
}

/** The authentication stand-in's persistent state: one JSON file, rewritten atomically after each change. */
export class AuthStore {
  readonly state: AuthState;
  private readonly file: string | null;

  constructor(dataDir: string | null) {
    this.file = dataDir ? join(dataDir, "auth.json") : null;
    this.state = { ...emptyState(), ...(this.file ? readJsonFile<Partial<AuthState>>(this.file, {}) : {}) };
  }

  /** Persists the current state. */
  save(): void {
    if (this.file) writeFileAtomic(this.file, JSON.stringify(this.state));
  }

  userByEmail(email: string): UserRecord | undefined {
    const wanted = email.trim().toLowerCase();
    return Object.values(this.state.users).find((u) => u.email === wanted);
  }

  clientByToken(token: string): ClientRecord | undefined {
    const hash = sha256(token);
    return Object.values(this.state.clients).find((c) => c.tokenHash === hash);
  }

  /** Creates a client and returns it with the bearer value the device keeps. */
  createClient(now: number): { client: ClientRecord; token: string } {
    const token = randomBytes(32).toString("base64url");
    const client: ClientRecord = {
      id: newId("client"),
      tokenHash: sha256(token),
      signUpId: null,
      signInId: null,
      sessionIds: [],
      lastActiveSessionId: null,
      createdAt: now,
      updatedAt: now,
    };
    this.state.clients[client.id] = client;
    return { client, token };
  }

  membershipsOfUser(userId: string): MembershipRecord[] {
    return Object.values(this.state.memberships).filter((m) => m.userId === userId);
  }

  membershipsOfOrganization(organizationId: string): MembershipRecord[] {
    return Object.values(this.state.memberships).filter((m) => m.organizationId === organizationId);
  }
}

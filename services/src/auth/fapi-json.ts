// The Frontend API's JSON shapes (snake_case, times in milliseconds) built from the stored records.
import type { AuthStore, ClientRecord, CodeVerification, MembershipRecord, OrganizationRecord, SessionRecord, SignInRecord, SignUpRecord, UserRecord } from "./store.ts";

export const IMAGE_URL = "https://img.clerk.com/placeholder";

function verificationJSON(v: CodeVerification, extra: Record<string, unknown> = {}) {
  return {
    object: "verification",
    id: "",
    status: v.status,
    strategy: v.strategy,
    attempts: v.strategy ? v.attempts : null,
    expire_at: v.expireAt,
    verified_at_client: null,
    error: null,
    ...extra,
  };
}

function verifiedEmail() {
  return {
    object: "verification",
    id: "",
    status: "verified",
    strategy: "email_code",
    attempts: 1,
    expire_at: null,
    verified_at_client: null,
    error: null,
  };
}

export function emailAddressJSON(user: UserRecord) {
  return {
    object: "email_address",
    id: user.emailAddressId,
    email_address: user.email,
    reserved: false,
    verification: verifiedEmail(),
    linked_to: [],
    matches_sso_connection: false,
    created_at: user.createdAt,
    updated_at: user.updatedAt,
  };
}

export function publicUserDataJSON(user: UserRecord) {
  return {
    first_name: user.firstName,
    last_name: user.lastName,
    image_url: IMAGE_URL,
    has_image: false,
    identifier: user.email,
    user_id: user.id,
    username: user.username ?? undefined,
  };
}

export function organizationJSON(org: OrganizationRecord, membersCount: number) {
  return {
    object: "organization",
    id: org.id,
    name: org.name,
    slug: org.slug,
    image_url: IMAGE_URL,
    has_image: false,
    public_metadata: org.publicMetadata,
    members_count: membersCount,
    pending_invitations_count: 0,
    admin_delete_enabled: true,
    max_allowed_memberships: 0,
    created_at: org.createdAt,
    updated_at: org.updatedAt,
  };
}

const ADMIN_PERMISSIONS = [
  "org:sys_profile:manage",
  "org:sys_profile:delete",
  "org:sys_memberships:read",
  "org:sys_memberships:manage",
  "org:sys_domains:read",
  "org:sys_domains:manage",
];

export function membershipJSON(store: AuthStore, m: MembershipRecord) {
  const org = store.state.organizations[m.organizationId];
  const user = store.state.users[m.userId];
  return {
    object: "organization_membership",
    id: m.id,
    organization: organizationJSON(org, store.membershipsOfOrganization(org.id).length),
    permissions: m.role === "org:admin" ? ADMIN_PERMISSIONS : ["org:sys_memberships:read"],
    public_metadata: {},
    public_user_data: user ? publicUserDataJSON(user) : undefined,
    role: m.role,
    role_name: m.role === "org:admin" ? "Admin" : "Member",
    created_at: m.createdAt,
    updated_at: m.updatedAt,
  };
}

export function userJSON(store: AuthStore, user: UserRecord) {
  return {
    object: "user",
    id: user.id,
    external_id: null,
    primary_email_address_id: user.emailAddressId,
    primary_phone_number_id: null,
    primary_web3_wallet_id: null,
    image_url: IMAGE_URL,
    has_image: false,
    username: user.username,
    first_name: user.firstName,
    last_name: user.lastName,
    email_addresses: [emailAddressJSON(user)],
    phone_numbers: [],
    web3_wallets: [],
    external_accounts: [],
    enterprise_accounts: [],
    passkeys: [],
    saml_accounts: [],
    organization_memberships: store.membershipsOfUser(user.id).map((m) => membershipJSON(store, m)),
    password_enabled: false,
    profile_image_id: "",
    totp_enabled: false,
    backup_code_enabled: false,
    two_factor_enabled: false,
    public_metadata: user.publicMetadata,
    unsafe_metadata: user.unsafeMetadata,
    last_sign_in_at: user.lastSignInAt,
    create_organization_enabled: true,
    create_organizations_limit: null,
    delete_self_enabled: false,
    legal_accepted_at: user.legalAcceptedAt,
    created_at: user.createdAt,
    updated_at: user.updatedAt,
  };
}

export function sessionJSON(store: AuthStore, s: SessionRecord, lastActiveToken: string | null) {
  const user = store.state.users[s.userId];
  return {
    object: "session",
    id: s.id,
    status: s.status,
    factor_verification_age: [0, -1],
    expire_at: s.expireAt,
    abandon_at: s.abandonAt,
    last_active_at: s.lastActiveAt,
    last_active_token: lastActiveToken ? { object: "token", id: "", jwt: lastActiveToken } : null,
    last_active_organization_id: s.lastActiveOrganizationId,
    actor: null,
    tasks: null,
    user: user ? userJSON(store, user) : null,
    public_user_data: user ? publicUserDataJSON(user) : null,
    created_at: s.createdAt,
    updated_at: s.updatedAt,
  };
}

export function signUpJSON(su: SignUpRecord) {
  const verified = su.verification.status === "verified";
  return {
    object: "sign_up",
    id: su.id,
    status: su.status,
    required_fields: ["email_address"],
    optional_fields: ["first_name", "last_name", "legal_accepted"],
    missing_fields: [],
    unverified_fields: verified ? [] : ["email_address"],
    verifications: {
      email_address: verificationJSON(su.verification, {
        next_action: verified ? "" : "needs_attempt",
        supported_strategies: ["email_code"],
      }),
      phone_number: null,
      web3_wallet: null,
      external_account: null,
    },
    username: su.username,
    email_address: su.email,
    phone_number: null,
    web3_wallet: null,
    external_account_strategy: null,
    external_account: null,
    has_password: false,
    first_name: su.firstName,
    last_name: su.lastName,
    unsafe_metadata: su.unsafeMetadata,
    custom_action: false,
    created_session_id: su.createdSessionId,
    created_user_id: su.createdUserId,
    abandon_at: su.abandonAt,
    legal_accepted_at: su.legalAccepted ? su.createdAt : null,
    locale: null,
  };
}

/** "jo***@example.com": the masked identifier shown while signing in. */
function safeIdentifier(email: string): string {
  const [local, domain] = email.split("@");
  return `${local.slice(0, 2)}***@${domain}`;
}

export function signInJSON(store: AuthStore, si: SignInRecord) {
  const user = store.state.users[si.userId];
  const factor = {
    strategy: "email_code",
    safe_identifier: safeIdentifier(si.identifier),
    email_address_id: user?.emailAddressId,
    primary: true,
  };
  return {
    object: "sign_in",
    id: si.id,
    status: si.status,
    supported_identifiers: ["email_address"],
    identifier: si.identifier,
    user_data: user
      ? { first_name: user.firstName, last_name: user.lastName, image_url: IMAGE_URL, has_image: false }
      : null,
    supported_first_factors: [factor],
    supported_second_factors: null,
    first_factor_verification: verificationJSON(si.verification),
    second_factor_verification: null,
    created_session_id: si.createdSessionId,
    abandon_at: si.abandonAt,
  };
}

export function clientJSON(store: AuthStore, c: ClientRecord, tokens: Map<string, string>) {
  const sessions = c.sessionIds
    .map((id) => store.state.sessions[id])
    .filter((s): s is SessionRecord => !!s && s.status === "active");
  const signUp = c.signUpId ? store.state.signUps[c.signUpId] : undefined;
  const signIn = c.signInId ? store.state.signIns[c.signInId] : undefined;
  return {
    object: "client",
    id: c.id,
    sessions: sessions.map((s) => sessionJSON(store, s, tokens.get(s.id) ?? null)),
    sign_up: signUp ? signUpJSON(signUp) : null,
    sign_in: signIn ? signInJSON(store, signIn) : null,
    captcha_bypass: false,
    last_active_session_id: sessions.some((s) => s.id === c.lastActiveSessionId) ? c.lastActiveSessionId : null,
    last_authentication_strategy: null,
    cookie_expires_at: null,
    created_at: c.createdAt,
    updated_at: c.updatedAt,
  };
}

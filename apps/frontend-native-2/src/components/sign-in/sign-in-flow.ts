import type { SentCode, SignInKind } from "@/components/sign-in/sign-in-state";

/** The outcome of a code check: a session exists only once the service says "complete". */
export interface VerificationResult {
  status: string | null;
  createdSessionId: string | null;
}

export interface SignUpResource {
  create(params: { legalAccepted: true; emailAddress: string }): Promise<SignUpResource>;
  prepareEmailAddressVerification(params: { strategy: "email_code" }): Promise<unknown>;
  attemptEmailAddressVerification(params: { code: string }): Promise<VerificationResult>;
}

export interface SignInResource {
  create(params: { identifier: string; strategy: "email_code" }): Promise<unknown>;
  attemptFirstFactor(params: { strategy: "email_code"; code: string }): Promise<VerificationResult>;
}

/** What the sign-in screens use of the authentication client. */
export interface SignInClient {
  client?: { signUp: SignUpResource; signIn: SignInResource } | null;
  setActive(params: { session: string }): Promise<unknown>;
}

function resources(clerk: SignInClient) {
  if (!clerk.client) throw new Error("The authentication client has not loaded");
  return clerk.client;
}

/**
 * Sends a code: a sign-up first; when it (or sending its code) fails for any reason,
 * the address is taken for an existing user and a sign-in is started instead.
 */
export async function signinWithEmail(clerk: SignInClient, email: string): Promise<SentCode> {
  const { signUp, signIn } = resources(clerk);
  try {
    const created = await signUp.create({ legalAccepted: true, emailAddress: email });
    await created.prepareEmailAddressVerification({ strategy: "email_code" });
    return { email, kind: "sign_up" };
  } catch {
    await signIn.create({ identifier: email, strategy: "email_code" });
    return { email, kind: "sign_in" };
  }
}

function invalidKind(): never {
  throw new Error("Invalid sign in kind");
}

/**
 * Checks the code and activates the session it created. A check that did not complete
 * (another step outstanding, no session) is an error: nothing is activated.
 */
export async function signinWithEmailSubmitCode(clerk: SignInClient, kind: SignInKind, code: string): Promise<string> {
  const { signUp, signIn } = resources(clerk);
  let result: VerificationResult;
  if (kind === "sign_in") result = await signIn.attemptFirstFactor({ strategy: "email_code", code });
  else if (kind === "sign_up") result = await signUp.attemptEmailAddressVerification({ code });
  else invalidKind();
  if (result.status !== "complete" || !result.createdSessionId) {
    throw new Error(`The code check did not complete (status ${result.status ?? "unknown"})`);
  }
  await clerk.setActive({ session: result.createdSessionId });
  return result.createdSessionId;
}

/** Sends a new code: a new sign-in for the address, or the same sign-up's verification again. */
export async function resendCode(clerk: SignInClient, sent: SentCode): Promise<void> {
  const { signUp, signIn } = resources(clerk);
  if (sent.kind === "sign_in") await signIn.create({ identifier: sent.email, strategy: "email_code" });
  else if (sent.kind === "sign_up") await signUp.prepareEmailAddressVerification({ strategy: "email_code" });
  else invalidKind();
}

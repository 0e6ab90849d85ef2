import { describe, expect, it, vi } from "vitest";
import {
  resendCode,
  signinWithEmail,
  signinWithEmailSubmitCode,
  type SignInClient,
  type VerificationResult,
} from "@/components/sign-in/sign-in-flow";

const apiError = (message: string) => Object.assign(new Error(message), { clerkError: true, errors: [{ message, longMessage: message }] });

interface FakeOptions {
  signUpCreate?: () => Promise<void>;
  prepare?: () => Promise<void>;
  signInCreate?: () => Promise<void>;
  attemptSignUp?: () => Promise<VerificationResult>;
  attemptSignIn?: () => Promise<VerificationResult>;
}

const complete: VerificationResult = { status: "complete", createdSessionId: "sess_1" };

/** An authentication client whose every call is recorded, each step answering as told. */
function fakeClerk(options: FakeOptions = {}) {
  const calls: [string, unknown][] = [];
  const record = (name: string, answer?: () => Promise<unknown>) =>
    vi.fn(async (params: unknown) => {
      calls.push([name, params]);
      return answer?.();
    });
  const signUp = {
    create: vi.fn(async (params: unknown) => {
      calls.push(["signUp.create", params]);
      await options.signUpCreate?.();
      return signUp;
    }),
    prepareEmailAddressVerification: record("signUp.prepare", options.prepare),
    attemptEmailAddressVerification: record("signUp.attempt", options.attemptSignUp ?? (async () => complete)),
  };
  const signIn = {
    create: record("signIn.create", options.signInCreate),
    attemptFirstFactor: record("signIn.attempt", options.attemptSignIn ?? (async () => complete)),
  };
  const clerk = {
    client: { signUp, signIn },
    setActive: record("setActive"),
  } as unknown as SignInClient;
  return { clerk, calls };
}

const refused = () => Promise.reject(apiError("refused"));

describe("signinWithEmail", () => {
  it("signs up a new address and sends its code", async () => {
    const { clerk, calls } = fakeClerk();
    expect(await signinWithEmail(clerk, "new@example.com")).toEqual({ email: "new@example.com", kind: "sign_up" });
    expect(calls).toEqual([
      ["signUp.create", { legalAccepted: true, emailAddress: "new@example.com" }],
      ["signUp.prepare", { strategy: "email_code" }],
    ]);
  });

  it.each([
    ["the sign-up is refused (a known address)", { signUpCreate: refused }, ["signUp.create", "signIn.create"]],
    ["sending the sign-up's code fails", { prepare: refused }, ["signUp.create", "signUp.prepare", "signIn.create"]],
  ])("falls back to a sign-in when %s", async (_case, options, steps) => {
    const { clerk, calls } = fakeClerk(options);
    expect(await signinWithEmail(clerk, "known@example.com")).toEqual({ email: "known@example.com", kind: "sign_in" });
    expect(calls.map(([name]) => name)).toEqual(steps);
    expect(calls.at(-1)).toEqual(["signIn.create", { identifier: "known@example.com", strategy: "email_code" }]);
  });

  it("fails with the sign-in's error when the fallback fails too", async () => {
    const { clerk } = fakeClerk({ prepare: refused, signInCreate: () => Promise.reject(apiError("Couldn't find your account.")) });
    await expect(signinWithEmail(clerk, "x@example.com")).rejects.toMatchObject({ message: "Couldn't find your account." });
  });
});

describe("signinWithEmailSubmitCode", () => {
  it.each([
    ["sign_in", "signIn.attempt", { strategy: "email_code", code: "A1B2C3" }],
    ["sign_up", "signUp.attempt", { code: "A1B2C3" }],
  ] as const)("%s checks the code, then activates the created session", async (kind, step, params) => {
    const { clerk, calls } = fakeClerk();
    expect(await signinWithEmailSubmitCode(clerk, kind, "A1B2C3")).toBe("sess_1");
    expect(calls).toEqual([
      [step, params],
      ["setActive", { session: "sess_1" }],
    ]);
  });

  it.each([
    ["another step is outstanding", { status: "missing_requirements", createdSessionId: null }],
    ["no session was created", { status: "complete", createdSessionId: null }],
    ["a session id without completion", { status: "needs_second_factor", createdSessionId: "sess_x" }],
  ])("activates nothing and fails when %s", async (_case, result) => {
    const { clerk, calls } = fakeClerk({ attemptSignUp: async () => result });
    await expect(signinWithEmailSubmitCode(clerk, "sign_up", "A1B2C3")).rejects.toThrow(/did not complete/);
    expect(calls.map(([name]) => name)).toEqual(["signUp.attempt"]);
  });

  it("passes a wrong code's error on and activates nothing", async () => {
    const { clerk, calls } = fakeClerk({ attemptSignIn: () => Promise.reject(apiError("Incorrect code")) });
    await expect(signinWithEmailSubmitCode(clerk, "sign_in", "000000")).rejects.toMatchObject({ message: "Incorrect code" });
    expect(calls.map(([name]) => name)).toEqual(["signIn.attempt"]);
  });

  it("refuses an unknown kind", async () => {
    const { clerk, calls } = fakeClerk();
    await expect(signinWithEmailSubmitCode(clerk, "magic" as never, "A1B2C3")).rejects.toThrow("Invalid sign in kind");
    expect(calls).toEqual([]);
  });
});

describe("resendCode", () => {
  it.each([
    ["sign_in", [["signIn.create", { identifier: "a@example.com", strategy: "email_code" }]]],
    ["sign_up", [["signUp.prepare", { strategy: "email_code" }]]],
  ] as const)("during a %s", async (kind, expected) => {
    const { clerk, calls } = fakeClerk();
    await resendCode(clerk, { kind, email: "a@example.com" });
    expect(calls).toEqual(expected);
  });

  it("refuses an unknown kind", async () => {
    const { clerk } = fakeClerk();
    await expect(resendCode(clerk, { kind: "x" as never, email: "a@example.com" })).rejects.toThrow("Invalid sign in kind");
  });
});

import { randomInt, timingSafeEqual } from "node:crypto";
import { sha256, type CodeVerification } from "./store.ts";

/** Wrong attempts a code tolerates; the next wrong one locks it. */
export const MAX_WRONG_ATTEMPTS = 5;

/** A fresh verification that no code has been sent for yet. */
export function unverified(): CodeVerification {
  return { status: "unverified", strategy: null, codeHash: null, attempts: 0, expireAt: null };
}

/** Starts a new code on the verification (resetting attempts) and returns the code to deliver. */
export function issueCode(v: CodeVerification, now: number, ttlMs: number): string {
  const code = String(randomInt(0, 1_000_000)).padStart(6, "0");
  v.status = "unverified";
  v.strategy = "email_code";
  v.codeHash = sha256(code);
  v.attempts = 0;
  v.expireAt = now + ttlMs;
  return code;
}

export type CodeCheck = "ok" | "incorrect" | "expired" | "locked" | "not_sent" | "already_verified";

/** Checks a submitted code, counting wrong attempts; mutates the verification. */
export function checkCode(v: CodeVerification, code: string, now: number): CodeCheck {
  if (v.status === "verified") return "already_verified";
  if (v.status === "failed") return "locked";
  if (!v.codeHash || v.expireAt === null) return "not_sent";
  if (v.status === "expired" || now > v.expireAt) {
    v.status = "expired";
    return "expired";
  }
  const given = Buffer.from(sha256(code.trim()), "hex");
  const expected = Buffer.from(v.codeHash, "hex");
  if (timingSafeEqual(given, expected)) {
    v.status = "verified";
    v.codeHash = null;
    return "ok";
  }
  v.attempts += 1;
  if (v.attempts > MAX_WRONG_ATTEMPTS) {
    v.status = "failed";
    v.codeHash = null;
    return "locked";
  }
  return "incorrect";
}

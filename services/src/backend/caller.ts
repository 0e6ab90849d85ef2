import type { IncomingMessage } from "node:http";
import { verifyToken } from "@clerk/backend";
import { bearerToken } from "../http-util.ts";

/** Who is calling, taken from a verified session token alone. */
export interface Caller {
  userId: string;
  sessionId: string | null;
}

export interface TokenVerification {
  /** The authentication service's public key (PEM) that signs session tokens. */
  jwtKey: string;
  /** The issuer the tokens must name. */
  issuer: string;
}

/** Verifies the request's bearer token; null for a missing, expired, tampered or foreign token. */
export async function callerFrom(req: IncomingMessage, v: TokenVerification): Promise<Caller | null> {
  const token = bearerToken(req);
  if (!token) return null;
  try {
    const claims = await verifyToken(token, { jwtKey: v.jwtKey });
    if (claims.iss !== v.issuer) return null;
    if (typeof claims.sub !== "string" || !claims.sub.startsWith("user_")) return null;
    return { userId: claims.sub, sessionId: typeof claims.sid === "string" ? claims.sid : null };
  } catch {
    return null;
  }
}

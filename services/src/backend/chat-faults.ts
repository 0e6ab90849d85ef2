import { timingSafeEqual } from "node:crypto";
import type { IncomingMessage } from "node:http";
import { z } from "zod";
import { bearerToken } from "../http-util.ts";

/** The longest a fault may last: a test that never clears its fault does not break chat runs for long. */
export const MAX_FAULT_MS = 5 * 60_000;

const FaultRequest = z.union([
  z.object({ status: z.number().int().min(500).max(599), forMs: z.number().int().min(1).max(MAX_FAULT_MS) }),
  z.object({ status: z.null() }),
]);

/**
 * Server errors that "/rpc/runChat" answers for a while instead of running chats, so that the page's handling
 * of a failing back end can be seen end to end. Set only through the development route, with the secret key.
 */
export class ChatRunFaults {
  private status: number | null = null;
  private until = 0;

  constructor(private readonly now: () => number = Date.now) {}

  /** The status to answer a chat run with now, or null to run it. */
  current(): number | null {
    if (this.status !== null && this.now() >= this.until) this.status = null;
    return this.status;
  }

  /** Applies a request body of the development route; returns an error text for a body it refuses. */
  apply(body: unknown): string | null {
    const request = FaultRequest.safeParse(body);
    if (!request.success) return "Expected {status: 500..599, forMs} or {status: null}";
    if (request.data.status === null) {
      this.status = null;
      return null;
    }
    this.status = request.data.status;
    this.until = this.now() + request.data.forMs;
    return null;
  }
}

/** Whether a request carries the secret key as its bearer token, compared in constant time. */
export function carriesSecret(req: IncomingMessage, secretKey: string): boolean {
  const given = Buffer.from(bearerToken(req) ?? "");
  const wanted = Buffer.from(secretKey);
  return wanted.length > 0 && given.length === wanted.length && timingSafeEqual(given, wanted);
}

import { timingSafeEqual } from "node:crypto";
import type { IncomingMessage } from "node:http";
import { z } from "zod";
import { bearerToken } from "../http-util.ts";
import type { ChatModel, ConversationItem, ModelContext, ModelStep } from "./model.ts";
import type { EndpointSettings } from "./model-openai.ts";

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

const LOOPBACK_HOSTS = new Set(["127.0.0.1", "localhost", "[::1]"]);

const ModelRequest = z.union([
  z.object({
    baseUrl: z
      .string()
      .max(300)
      .refine((text) => {
        const url = URL.parse(text);
        return url?.protocol === "http:" && LOOPBACK_HOSTS.has(url.hostname);
      }, "an http address on this machine"),
    model: z.string().min(1).max(200),
    timeoutMs: z.number().int().min(1).max(MAX_FAULT_MS).optional(),
  }),
  z.object({ baseUrl: z.null() }),
]);

/**
 * The model of chat runs, which a test on this machine may point at a scripted OpenAI-compatible server on
 * this machine, and back. Set only through the development route, with the secret key; only loopback
 * addresses are taken, so the route cannot send a chat's workspace anywhere else.
 */
export class ChatModelSwitch implements ChatModel {
  private override: ChatModel | null = null;

  constructor(
    private readonly standard: ChatModel,
    private readonly endpoint: (settings: EndpointSettings) => ChatModel,
  ) {}

  next(conversation: ConversationItem[], context: ModelContext): Promise<ModelStep> {
    return (this.override ?? this.standard).next(conversation, context);
  }

  /** Applies a request body of the development route; returns an error text for a body it refuses. */
  apply(body: unknown): string | null {
    const request = ModelRequest.safeParse(body);
    if (!request.success) return "Expected {baseUrl: a loopback http address, model, timeoutMs?} or {baseUrl: null}";
    const settings = request.data;
    this.override = settings.baseUrl === null ? null : this.endpoint({ baseUrl: settings.baseUrl.replace(/\/+$/, ""), apiKey: "", model: settings.model, timeoutMs: settings.timeoutMs });
    return null;
  }
}

import { z } from "zod";
import type { ChatModel, ConversationItem, ModelContext, ModelStep } from "./model.ts";

/** An OpenAI-compatible chat-completions endpoint. The key is sent to that endpoint only and never logged. */
export interface EndpointSettings {
  /** Base address, e.g. "https://host/v1"; requests go to base + "/chat/completions". */
  baseUrl: string;
  apiKey: string;
  model: string;
  /** Bound of one request, in milliseconds. */
  timeoutMs?: number;
}

/** The failure of a call to the endpoint, in words that never hold the key. */
export class ModelEndpointError extends Error {}

const CompletionSchema = z.object({
  choices: z
    .array(
      z.object({
        message: z.object({
          content: z.string().nullish(),
          tool_calls: z
            .array(z.object({ id: z.string(), type: z.string().optional(), function: z.object({ name: z.string(), arguments: z.string().default("{}") }) }))
            .nullish(),
        }),
      }),
    )
    .min(1),
});

/** Reads the endpoint settings from the environment; null (the built-in model) unless base address and model are set. */
export function endpointSettingsFromEnv(env: NodeJS.ProcessEnv = process.env): EndpointSettings | null {
  const baseUrl = env.SUNDEW_AI_BASE_URL?.trim();
  const model = env.SUNDEW_AI_MODEL?.trim();
  if (!baseUrl || !model) return null;
  const url = new URL(baseUrl);
  if (url.protocol !== "https:" && url.protocol !== "http:") throw new Error("SUNDEW_AI_BASE_URL must be an http(s) address");
  return { baseUrl: baseUrl.replace(/\/+$/, ""), apiKey: env.SUNDEW_AI_API_KEY ?? "", model };
}

function toWire(item: ConversationItem) {
  if (item.role === "tool") return { role: "tool", tool_call_id: item.toolCallId, content: item.content };
  if (item.role === "assistant" && item.toolCalls?.length) {
    return {
      role: "assistant",
      content: item.content || null,
      tool_calls: item.toolCalls.map((c) => ({ id: c.id, type: "function", function: { name: c.name, arguments: c.arguments } })),
    };
  }
  return { role: item.role, content: item.content };
}

/** A model behind an OpenAI-compatible endpoint, asked without streaming, one step per request. */
export class EndpointModel implements ChatModel {
  constructor(private readonly settings: EndpointSettings) {}

  async next(conversation: ConversationItem[], context: ModelContext): Promise<ModelStep> {
    const body = {
      model: this.settings.model,
      messages: conversation.map(toWire),
      ...(context.tools.length
        ? { tools: context.tools.map((t) => ({ type: "function", function: { name: t.name, description: t.description, parameters: t.parameters } })) }
        : {}),
    };
    const signals = [AbortSignal.timeout(this.settings.timeoutMs ?? 120_000), ...(context.signal ? [context.signal] : [])];
    let res: Response;
    try {
      res = await fetch(`${this.settings.baseUrl}/chat/completions`, {
        method: "POST",
        headers: { "content-type": "application/json", ...(this.settings.apiKey ? { authorization: `Bearer ${this.settings.apiKey}` } : {}) },
        body: JSON.stringify(body),
        signal: AbortSignal.any(signals),
        redirect: "error",
      });
    } catch {
      throw new ModelEndpointError("The language model could not be reached");
    }
    if (!res.ok) {
      await res.body?.cancel();
      throw new ModelEndpointError(`The language model answered ${res.status}`);
    }
    const parsed = CompletionSchema.safeParse(await res.json().catch(() => null));
    if (!parsed.success) throw new ModelEndpointError("The language model's answer could not be read");
    const message = parsed.data.choices[0].message;
    return {
      text: message.content ?? "",
      toolCalls: (message.tool_calls ?? []).map((c) => ({ id: c.id, name: c.function.name, arguments: c.function.arguments })),
    };
  }
}

/** The configured outside model, or null when none is configured (the built-in model answers). */
export function endpointModelFromEnv(env: NodeJS.ProcessEnv = process.env): ChatModel | null {
  const settings = endpointSettingsFromEnv(env);
  return settings ? new EndpointModel(settings) : null;
}

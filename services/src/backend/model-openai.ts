import { randomBytes } from "node:crypto";
import { z } from "zod";
import type { ChatModel, ConversationItem, ModelContext, ModelStep, ModelStream } from "./model.ts";

/** An OpenAI-compatible chat-completions endpoint. The key is sent to that endpoint only and never logged. */
export interface EndpointSettings {
  /** Base address, e.g. "https://host/v1"; requests go to base + "/chat/completions". */
  baseUrl: string;
  apiKey: string;
  model: string;
  /** The longest wait for the endpoint's answer and for each further piece of it, in milliseconds. */
  timeoutMs?: number;
}

/** The failure of a call to the endpoint, in words that never hold the key. */
export class ModelEndpointError extends Error {}

const DEFAULT_TIMEOUT_MS = 120_000;

const ToolCallSchema = z.object({
  id: z.string().nullish(),
  type: z.string().nullish(),
  function: z.object({ name: z.string(), arguments: z.string().nullish() }),
});

const MessageSchema = z.object({
  content: z.string().nullish(),
  reasoning_content: z.string().nullish(),
  reasoning: z.string().nullish(),
  tool_calls: z.array(ToolCallSchema).nullish(),
});

const CompletionSchema = z.object({ choices: z.array(z.object({ message: MessageSchema })).min(1) });

/** One piece of a streamed answer; every field may be missing, a tool call comes in pieces by its index. */
const ChunkSchema = z.object({
  choices: z
    .array(
      z.object({
        delta: z
          .object({
            content: z.string().nullish(),
            reasoning_content: z.string().nullish(),
            reasoning: z.string().nullish(),
            tool_calls: z
              .array(
                z.object({
                  index: z.number().int().min(0).nullish(),
                  id: z.string().nullish(),
                  function: z.object({ name: z.string().nullish(), arguments: z.string().nullish() }).nullish(),
                }),
              )
              .nullish(),
          })
          .nullish(),
      }),
    )
    .default([]),
});

/** Reads the endpoint settings from the environment; null (the built-in model) unless base address and model are set. */
export function endpointSettingsFromEnv(env: NodeJS.ProcessEnv = process.env): EndpointSettings | null {
  const baseUrl = env.SUNDEW_AI_BASE_URL?.trim();
  const model = env.SUNDEW_AI_MODEL?.trim();
  if (!baseUrl || !model) return null;
  const url = new URL(baseUrl);
  if (url.protocol !== "https:" && url.protocol !== "http:") throw new Error("SUNDEW_AI_BASE_URL must be an http(s) address");
  const timeout = env.SUNDEW_AI_TIMEOUT_MS?.trim();
  if (timeout && !/^[1-9]\d{0,8}$/.test(timeout)) throw new Error("SUNDEW_AI_TIMEOUT_MS must be a whole number of milliseconds");
  return { baseUrl: baseUrl.replace(/\/+$/, ""), apiKey: env.SUNDEW_AI_API_KEY ?? "", model, ...(timeout ? { timeoutMs: Number(timeout) } : {}) };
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

/** A name for a tool call the endpoint gave no id, so that its result can be matched to it. */
const newCallId = () => `call_${randomBytes(8).toString("hex")}`;

/**
 * Splits streamed answer text into the answer and the reasoning of `<think>` blocks, which models served
 * by llama.cpp or Ollama write into the answer. A tag cut between two pieces is held back until it is whole.
 */
export class ThinkSplitter {
  private thinking = false;
  private held = "";
  /** After a think block the answer starts with its text, not with the line breaks that close the block. */
  private trimStart = false;

  constructor(private readonly out: { text(delta: string): void; reasoning(delta: string): void }) {}

  push(delta: string) {
    let rest = this.held + delta;
    this.held = "";
    while (rest) {
      const tag = this.thinking ? "</think>" : "<think>";
      const at = rest.indexOf(tag);
      if (at >= 0) {
        this.emit(rest.slice(0, at));
        this.thinking = !this.thinking;
        this.trimStart = !this.thinking;
        rest = rest.slice(at + tag.length);
        continue;
      }
      // Hold back an end of the text that may be the start of the tag.
      let keep = 0;
      for (let n = Math.min(tag.length - 1, rest.length); n > 0; n--) {
        if (tag.startsWith(rest.slice(-n))) {
          keep = n;
          break;
        }
      }
      this.emit(rest.slice(0, rest.length - keep));
      this.held = rest.slice(rest.length - keep);
      rest = "";
    }
  }

  /** The end of the answer: a held-back piece was no tag after all. */
  end() {
    this.emit(this.held);
    this.held = "";
  }

  private emit(piece: string) {
    const text = !this.thinking && this.trimStart ? piece.replace(/^\s+/, "") : piece;
    if (!text) return;
    if (this.thinking) {
      this.out.reasoning(text);
    } else {
      this.trimStart = false;
      this.out.text(text);
    }
  }
}

/** The answer as it builds up from the streamed pieces: text, reasoning and tool calls by index. */
class StepBuilder {
  text = "";
  reasoning = "";
  private readonly calls: Array<{ id: string; name: string; arguments: string }> = [];
  private readonly splitter: ThinkSplitter;

  constructor(private readonly stream: ModelStream | undefined) {
    this.splitter = new ThinkSplitter({
      text: (d) => {
        this.text += d;
        this.stream?.text(d);
      },
      reasoning: (d) => this.addReasoning(d),
    });
  }

  addReasoning(delta: string) {
    if (!delta) return;
    this.reasoning += delta;
    this.stream?.reasoning(delta);
  }

  addContent(delta: string) {
    if (delta) this.splitter.push(delta);
  }

  /**
   * A piece of a tool call: the first piece of an index starts the call, later ones add to its arguments.
   * Without an index, a piece with a new id or a name starts a call and one with arguments only adds to the last.
   */
  addToolCall(piece: { index?: number | null; id?: string | null; function?: { name?: string | null; arguments?: string | null } | null }) {
    let at = piece.index ?? -1;
    if (at < 0) {
      const byId = piece.id ? this.calls.findIndex((c) => c?.id === piece.id) : -1;
      at = byId >= 0 ? byId : piece.id || piece.function?.name || this.calls.length === 0 ? this.calls.length : this.calls.length - 1;
    }
    const call = (this.calls[at] ??= { id: "", name: "", arguments: "" });
    if (piece.id) call.id = piece.id;
    // Some servers repeat the whole name in every piece, others send it in fragments.
    const name = piece.function?.name;
    if (name) call.name = call.name && name.startsWith(call.name) ? name : call.name + name;
    if (piece.function?.arguments) call.arguments += piece.function.arguments;
  }

  step(): ModelStep {
    this.splitter.end();
    const toolCalls = this.calls
      .filter((c) => c && c.name)
      .map((c) => ({ id: c.id || newCallId(), name: c.name, arguments: c.arguments.trim() || "{}" }));
    return { text: this.text.trim(), toolCalls, ...(this.reasoning.trim() ? { reasoning: this.reasoning.trim() } : {}) };
  }
}

/**
 * A model behind an OpenAI-compatible endpoint (llama.cpp's llama-server, Ollama, hosted services), one step
 * per request. The answer is asked for as a stream of server-sent events and handed on as it arrives; an
 * endpoint that answers with one JSON document instead is read as well. The time-out bounds each wait for
 * the endpoint: for its first answer and for every further piece, so a slow local model may take its time
 * as long as it keeps writing.
 */
export class EndpointModel implements ChatModel {
  constructor(private readonly settings: EndpointSettings) {}

  async next(conversation: ConversationItem[], context: ModelContext): Promise<ModelStep> {
    const body = {
      model: this.settings.model,
      messages: conversation.map(toWire),
      stream: true,
      ...(context.tools.length
        ? { tools: context.tools.map((t) => ({ type: "function", function: { name: t.name, description: t.description, parameters: t.parameters } })) }
        : {}),
    };
    const idle = new AbortController();
    const timeoutMs = this.settings.timeoutMs ?? DEFAULT_TIMEOUT_MS;
    let timer = setTimeout(() => idle.abort(), timeoutMs);
    const stillWaiting = () => {
      clearTimeout(timer);
      timer = setTimeout(() => idle.abort(), timeoutMs);
    };
    const signal = AbortSignal.any([idle.signal, ...(context.signal ? [context.signal] : [])]);
    const failure = (fallback: string) => {
      if (context.signal?.aborted) return context.signal.reason instanceof Error ? context.signal.reason : new ModelEndpointError("The run was stopped");
      return new ModelEndpointError(idle.signal.aborted ? `The language model did not answer within ${timeoutMs} ms` : fallback);
    };
    try {
      let res: Response;
      try {
        res = await fetch(`${this.settings.baseUrl}/chat/completions`, {
          method: "POST",
          headers: {
            "content-type": "application/json",
            accept: "text/event-stream, application/json",
            ...(this.settings.apiKey ? { authorization: `Bearer ${this.settings.apiKey}` } : {}),
          },
          body: JSON.stringify(body),
          signal,
          redirect: "error",
        });
      } catch {
        throw failure("The language model could not be reached");
      }
      if (!res.ok) {
        await res.body?.cancel().catch(() => undefined);
        throw new ModelEndpointError(`The language model answered ${res.status}`);
      }
      const builder = new StepBuilder(context.stream);
      if (!(res.headers.get("content-type") ?? "").includes("text/event-stream")) {
        const parsed = CompletionSchema.safeParse(await res.json().catch(() => null));
        if (!parsed.success) throw failure("The language model's answer could not be read");
        const message = parsed.data.choices[0].message;
        builder.addReasoning(message.reasoning_content ?? message.reasoning ?? "");
        builder.addContent(message.content ?? "");
        (message.tool_calls ?? []).forEach((c, i) => builder.addToolCall({ ...c, index: i }));
        return builder.step();
      }
      try {
        for await (const data of serverSentData(res.body!, stillWaiting)) {
          if (data === "[DONE]") break;
          const chunk = ChunkSchema.safeParse(parseJsonOrNull(data));
          if (!chunk.success) throw new ModelEndpointError("The language model's answer could not be read");
          const delta = chunk.data.choices[0]?.delta;
          if (!delta) continue;
          builder.addReasoning(delta.reasoning_content ?? delta.reasoning ?? "");
          builder.addContent(delta.content ?? "");
          for (const piece of delta.tool_calls ?? []) builder.addToolCall(piece);
        }
      } catch (err) {
        if (err instanceof ModelEndpointError) throw err;
        throw failure("The language model's answer broke off");
      }
      return builder.step();
    } finally {
      clearTimeout(timer);
    }
  }
}

function parseJsonOrNull(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

/** The data of each event of a server-sent event stream; `onPiece` is told of every piece read. */
export async function* serverSentData(body: ReadableStream<Uint8Array>, onPiece: () => void = () => {}): AsyncGenerator<string> {
  const decoder = new TextDecoder();
  let buffer = "";
  let data: string[] = [];
  for await (const bytes of body) {
    onPiece();
    buffer += decoder.decode(bytes, { stream: true });
    const lines = buffer.split(/\r\n|\r|\n/);
    buffer = lines.pop() ?? "";
    for (const line of lines) {
      if (line === "") {
        if (data.length) yield data.join("\n");
        data = [];
      } else if (line.startsWith("data:")) {
        data.push(line.slice(line.startsWith("data: ") ? 6 : 5));
      }
    }
  }
  buffer += decoder.decode();
  if (buffer.startsWith("data:")) data.push(buffer.slice(buffer.startsWith("data: ") ? 6 : 5));
  if (data.length) yield data.join("\n");
}

/** The configured outside model, or null when none is configured (the built-in model answers). */
export function endpointModelFromEnv(env: NodeJS.ProcessEnv = process.env): ChatModel | null {
  const settings = endpointSettingsFromEnv(env);
  return settings ? new EndpointModel(settings) : null;
}

import { setTimeout as sleep } from "node:timers/promises";
import { co, type Account, type Group } from "jazz-tools";
import { z } from "zod";
import { Chat, ChatMessageReasoningPart, ChatMessageTextPart, ChatMessageToolUIPart, SundewWorkspace } from "@sundew/jazz-schema";
import { ToolAccessError, WorkspaceTools, type ChatTool } from "./chat-tools.ts";
import { NOTE_TOOLS_OFF, WEB_UNAVAILABLE, type ChatModel, type ConversationItem, type ModelStream, type ModelToolCall } from "./model.ts";
import { BuiltInModel } from "./model-builtin.ts";

export interface ChatRunRequest {
  userId: string;
  workspaceId: string;
  chatId: string;
  replyMessageId: string;
}

/** Why a run was refused before it started; `status` is the answer's HTTP status. */
export class ChatRunRefused extends Error {
  constructor(
    message: string,
    readonly status = 404,
  ) {
    super(message);
  }
}

export interface ChatRunnerOptions {
  model?: ChatModel;
  /** Pause between streamed pieces of a text part, so a reader sees the text grow. */
  streamPauseMs?: number;
  /** Most model steps of one run. */
  maxSteps?: number;
}

type PreparedChat = Awaited<ReturnType<ChatRunner["prepare"]>>;

const SYSTEM_PROMPT =
  "You are the assistant of a notes workspace. Answer in markdown. Workspace objects are named by canonical URL ids; " +
  "link an object as [title](id). Use the tools to look into the workspace and to create or link objects when asked.";

/** Pieces of a text to write one after the other: a few words each. */
export function streamPieces(text: string, wordsPerPiece = 4): string[] {
  const words = text.match(/\S+\s*|\s+/g) ?? [];
  const pieces: string[] = [];
  for (let i = 0; i < words.length; i += wordsPerPiece) pieces.push(words.slice(i, i + wordsPerPiece).join(""));
  return pieces;
}

/**
 * The text of a message's text parts as the model reads it. What the user typed is plain text and reaches
 * the model as typed: "explain the <div> tag" keeps its "<div>".
 */
function messageText(message: PreparedChat["chat"]["messages"][number]): string {
  return message.parts
    .flatMap((p) => (p.$isLoaded && p.type === "text" && p.text.$isLoaded ? [p.text.toString()] : []))
    .join("\n")
    .trim();
}

/** The reply's closing words when a run used up its steps while the model still called tools. */
export const stepLimitText = (steps: number) =>
  `I stopped after ${steps} steps, the most one answer may take, before I had finished. Ask me again to let me go on.`;

type ReplyPart = { part: co.loaded<typeof ChatMessageTextPart> | co.loaded<typeof ChatMessageReasoningPart>; text: co.loaded<ReturnType<typeof co.richText>> };

/**
 * The text and reasoning parts of one model step that streams: each part is made when its first piece
 * arrives, and the pieces are written together every few tens of milliseconds, not one write per token.
 */
class StreamedParts implements ModelStream {
  private readonly parts: { text?: ReplyPart; reasoning?: ReplyPart } = {};
  private readonly written = { text: "", reasoning: "" };
  private readonly pending = { text: "", reasoning: "" };
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly owner: Group,
    private readonly reply: PreparedChat["reply"],
    private readonly live: () => boolean,
    private readonly flushMs = 40,
  ) {}

  text(delta: string) {
    this.add("text", delta);
  }

  reasoning(delta: string) {
    this.add("reasoning", delta);
  }

  has(kind: "text" | "reasoning"): boolean {
    return this.parts[kind] !== undefined;
  }

  private add(kind: "text" | "reasoning", delta: string) {
    if (!delta || !this.live()) return;
    this.pending[kind] += delta;
    this.timer ??= setTimeout(() => this.flush(), this.flushMs);
  }

  private flush() {
    clearTimeout(this.timer);
    this.timer = undefined;
    if (!this.live()) return;
    for (const kind of ["reasoning", "text"] as const) {
      if (!this.pending[kind]) continue;
      this.written[kind] += this.pending[kind];
      this.pending[kind] = "";
      this.part(kind).text.$jazz.applyDiff(this.written[kind]);
    }
  }

  private part(kind: "text" | "reasoning"): ReplyPart {
    if (!this.parts[kind]) {
      const text = co.richText().create("", this.owner);
      const part =
        kind === "text"
          ? ChatMessageTextPart.create({ type: "text", text, state: "streaming" }, this.owner)
          : ChatMessageReasoningPart.create({ type: "reasoning", text, state: "streaming" }, this.owner);
      this.reply.parts.$jazz.push(part);
      this.parts[kind] = { part, text };
    }
    return this.parts[kind];
  }

  /** Writes what is still pending, then each streamed part's whole text as the step has it, and marks it done. */
  async finish(whole: { text: string; reasoning?: string }) {
    this.flush();
    for (const kind of ["reasoning", "text"] as const) {
      const streamed = this.parts[kind];
      if (!streamed) continue;
      streamed.text.$jazz.applyDiff(whole[kind] ?? this.written[kind]);
      streamed.part.$jazz.set("state", "done");
      await streamed.part.$jazz.waitForSync();
    }
  }

  /** Stops writing: pieces that arrive after a stop are dropped. */
  close() {
    clearTimeout(this.timer);
    this.timer = undefined;
  }
}

/**
 * Runs chats: an agent loop in which the model (the built-in planner, or an outside endpoint when one is
 * configured) answers step by step, calling the workspace tools of the chat's member. Every tool call and
 * every answer is written into the reply message as it happens; the chat ends "human", or "error" with the
 * reason. A stop by the user (`cancelled`) ends the run at the next write, and leaves the record as it is.
 */
export class ChatRunner {
  private readonly model: ChatModel;
  private readonly streamPauseMs: number;
  private readonly maxSteps: number;
  /** The run that owns each chat; an older run of the same chat stops writing. */
  private readonly current = new Map<string, symbol>();

  constructor(
    private readonly worker: Account,
    opts: ChatRunnerOptions = {},
  ) {
    this.model = opts.model ?? new BuiltInModel();
    this.streamPauseMs = opts.streamPauseMs ?? 30;
    this.maxSteps = opts.maxSteps ?? 8;
  }

  /**
   * Checks that the chat is the caller's in that workspace, the reply message is an assistant message of
   * it, and the chat is not stopped. The caller has synchronised those records before calling (a retry
   * lifts the stop first), but the back end's own copy may lag behind the sync server, so a chat, a message
   * or a lifted stop not seen yet is waited for a little before refusing. Without that wait a retry right
   * after a stop would see its own stop, end at once and leave the chat "pending".
   */
  async prepare(req: ChatRunRequest, waitMs = 5_000) {
    const deadline = Date.now() + waitMs;
    for (;;) {
      try {
        return await this.check(req);
      } catch (err) {
        if (!(err instanceof ChatRunRefused) || Date.now() >= deadline) throw err;
        await sleep(100);
      }
    }
  }

  private async check(req: ChatRunRequest) {
    const workspace = await SundewWorkspace.load(req.workspaceId, {
      resolve: { members: { $each: { chats: { $each: { $onError: "catch" } } } } },
      loadAs: this.worker,
    });
    if (!workspace.$isLoaded) throw new ChatRunRefused("Workspace not found");
    const member = workspace.members[req.userId];
    if (!member || member.deleted) throw new ChatRunRefused("Not a member of this workspace");
    if (!member.chats.some((c) => c?.$jazz.id === req.chatId)) throw new ChatRunRefused("Chat not found");
    const chat = await Chat.load(req.chatId, {
      resolve: { messages: { $each: { parts: { $each: { text: true, $onError: "catch" } } } }, config: true },
      loadAs: this.worker,
    });
    const reply = chat.$isLoaded ? chat.messages.find((m) => m.$jazz.id === req.replyMessageId) : undefined;
    if (!chat.$isLoaded || !reply || reply.role !== "assistant") throw new ChatRunRefused("Reply message not found");
    if (chat.cancelled) throw new ChatRunRefused("The chat is stopped", 409);
    return { chat, reply };
  }

  /** Checks the request, then writes the reply in the background; `done` settles when the run ends. */
  async start(req: ChatRunRequest): Promise<{ done: Promise<void> }> {
    const prepared = await this.prepare(req);
    const run = Symbol(req.chatId);
    this.current.set(req.chatId, run);
    const done = this.write(req, prepared, run).finally(() => {
      if (this.current.get(req.chatId) === run) this.current.delete(req.chatId);
    });
    return { done };
  }

  /** Whether the run must stop: the user stopped the chat, or a newer run took it over. */
  private async stopped(chatId: string, run: symbol): Promise<boolean> {
    if (this.current.get(chatId) !== run) return true;
    const chat = await Chat.load(chatId, { loadAs: this.worker });
    return !chat.$isLoaded || chat.cancelled;
  }

  private async write(req: ChatRunRequest, { chat, reply }: PreparedChat, run: symbol): Promise<void> {
    const stopped = () => this.stopped(req.chatId, run);
    const abort = new AbortController();
    const unsubscribe = Chat.subscribe(req.chatId, { loadAs: this.worker }, (c) => {
      if (c.cancelled) abort.abort();
    });
    try {
      if (await stopped()) return;
      chat.$jazz.set("state", "ai");
      // A retry fills the same message again: what an earlier run wrote is replaced.
      if (reply.parts.length > 0) reply.parts.$jazz.splice(0, reply.parts.length);
      const owner = reply.parts.$jazz.owner as Group;

      const index = chat.messages.findIndex((m) => m.$jazz.id === req.replyMessageId);
      const conversation: ConversationItem[] = [{ role: "system", content: SYSTEM_PROMPT }];
      for (const message of chat.messages.slice(0, index)) {
        const content = messageText(message);
        if (message.role === "user" && content) conversation.push({ role: "user", content });
        else if (message.role === "assistant" && content) conversation.push({ role: "assistant", content });
      }
      if (!conversation.some((c) => c.role === "user")) conversation.push({ role: "user", content: "" });

      const useNotes = chat.config.useNoteSearch;
      const webAccess = chat.config.useWebSearch;
      const memory = chat.config.useMemory ? { currentChatId: req.chatId } : null;
      const tools: ChatTool[] =
        useNotes || memory ? (await WorkspaceTools.open(this.worker, req.workspaceId, req.userId)).tools({ workspace: useNotes, memory }) : [];
      const definitions = tools.map((t) => ({ name: t.key, description: t.description, parameters: z.toJSONSchema(t.inputSchema, { io: "input" }) as Record<string, unknown> }));
      conversation[0] = {
        role: "system",
        content: `${SYSTEM_PROMPT}${useNotes ? "" : ` ${NOTE_TOOLS_OFF}`}${webAccess ? ` ${WEB_UNAVAILABLE}` : " Web access is turned off for this chat."}`,
      };

      let finished = false;
      const live = () => this.current.get(req.chatId) === run && !abort.signal.aborted;
      for (let step = 0; step < this.maxSteps && !finished; step++) {
        const streamed = new StreamedParts(owner, reply, live);
        let next;
        try {
          next = await this.model.next(conversation, { tools: definitions, webAccess, signal: abort.signal, stream: streamed });
        } finally {
          streamed.close();
        }
        if (await stopped()) return;
        await streamed.finish(next);
        if (next.reasoning && !streamed.has("reasoning")) await this.writeReasoning(owner, reply, next.reasoning);
        if (next.text && !streamed.has("text") && !(await this.streamText(owner, reply, next.text, stopped))) return;
        conversation.push({ role: "assistant", content: next.text, ...(next.toolCalls.length ? { toolCalls: next.toolCalls } : {}) });
        finished = next.toolCalls.length === 0;
        for (const toolCall of next.toolCalls) {
          const result = await this.callTool(owner, reply, tools, toolCall, stopped);
          if (result === null) return;
          conversation.push({ role: "tool", toolCallId: toolCall.id, name: toolCall.name, content: result });
        }
      }
      // The model still called tools when the steps ran out: the reply says that it is unfinished.
      if (!finished && !(await this.streamText(owner, reply, stepLimitText(this.maxSteps), stopped))) return;
      if (await stopped()) return;
      chat.$jazz.set("state", "human");
    } catch (err) {
      if (!(await stopped())) {
        chat.$jazz.set("errorText", err instanceof Error ? err.message : String(err));
        chat.$jazz.set("state", "error");
      }
    } finally {
      unsubscribe();
      await this.worker.$jazz.waitForAllCoValuesSync();
    }
  }

  /** Writes a reasoning part whole: a model that does not stream gives its reasoning at once. */
  private async writeReasoning(owner: Group, reply: PreparedChat["reply"], text: string) {
    const part = ChatMessageReasoningPart.create({ type: "reasoning", text: co.richText().create(text, owner), state: "done" }, owner);
    reply.parts.$jazz.push(part);
    await part.$jazz.waitForSync();
  }

  /** Writes a text part piece by piece; false when the run was stopped on the way. */
  private async streamText(owner: Group, reply: PreparedChat["reply"], text: string, stopped: () => Promise<boolean>): Promise<boolean> {
    const part = ChatMessageTextPart.create({ type: "text", text: co.richText().create("", owner), state: "streaming" }, owner);
    reply.parts.$jazz.push(part);
    let written = "";
    for (const piece of streamPieces(text)) {
      if (await stopped()) return false;
      written += piece;
      part.text.$jazz.applyDiff(written);
      await part.$jazz.waitForSync();
      if (this.streamPauseMs > 0) await sleep(this.streamPauseMs);
    }
    if (await stopped()) return false;
    part.$jazz.set("state", "done");
    return true;
  }

  /**
   * Records a tool call in the reply ("input-available"), runs it and records its output, or its error
   * ("output-error"). Answers the result as the model reads it, or null when the run was stopped.
   */
  private async callTool(owner: Group, reply: PreparedChat["reply"], tools: ChatTool[], toolCall: ModelToolCall, stopped: () => Promise<boolean>): Promise<string | null> {
    if (await stopped()) return null;
    const part = ChatMessageToolUIPart.create(
      {
        type: "tool",
        typeName: toolCall.name,
        text: co.richText().create("", owner),
        toolCallId: toolCall.id,
        state: "input-available",
        input: null,
        output: null,
        inputV2: co.plainText().create(toolCall.arguments, owner),
        errorText: "",
        providerExecuted: true,
      },
      owner,
    );
    reply.parts.$jazz.push(part);
    await part.$jazz.waitForSync();

    let output: string;
    let error: string | null = null;
    try {
      const tool = tools.find((t) => t.key === toolCall.name);
      if (!tool) throw new ToolAccessError(`The tool ${toolCall.name} is not available in this chat`);
      let input: unknown;
      try {
        input = JSON.parse(toolCall.arguments);
      } catch {
        throw new Error("The tool input is not valid JSON");
      }
      output = JSON.stringify(await tool.run(input));
    } catch (err) {
      error = err instanceof z.ZodError ? `Invalid tool input: ${z.prettifyError(err)}` : err instanceof Error ? err.message : String(err);
      output = JSON.stringify({ error });
    }
    await this.worker.$jazz.waitForAllCoValuesSync();
    if (await stopped()) return null;
    if (error === null) {
      part.$jazz.set("outputV2", co.plainText().create(output, owner));
      part.$jazz.set("state", "output-available");
    } else {
      part.$jazz.set("errorText", error);
      part.$jazz.set("state", "output-error");
    }
    await part.$jazz.waitForSync();
    return output;
  }
}

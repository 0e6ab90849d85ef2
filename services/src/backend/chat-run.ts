import { randomBytes } from "node:crypto";
import { co, type Account, type Group } from "jazz-tools";
import { Chat, ChatMessageTextPart, ChatMessageToolUIPart, SundewWorkspace } from "@sundew/jazz-schema";
import { aiToolWorkspaceSearchAgent, sdObjectId } from "@sundew/shared-model";

export interface ChatRunRequest {
  userId: string;
  workspaceId: string;
  chatId: string;
  replyMessageId: string;
}

/** Why a run was refused before it started. */
export class ChatRunRefused extends Error {}

const BLOCK_END = /<\/(p|h[1-6]|li|pre|blockquote|div)>|<br\s*\/?>/gi;

/** The visible text of stored HTML, one line per block. */
export function plainTextOfHtml(html: string): string {
  return html
    .replace(BLOCK_END, "\n")
    .replace(/<[^>]*>/g, "")
    .replace(/&nbsp;/g, " ")
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&amp;/g, "&")
    .split("\n")
    .map((l) => l.trim())
    .filter(Boolean)
    .join("\n");
}

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

/** Words of a question worth searching for. */
function searchTerms(question: string): string[] {
  return [...new Set(question.toLowerCase().match(/[\p{L}\p{N}]{3,}/gu) ?? [])];
}

/**
 * Runs chats with the built-in deterministic model: it searches the workspace's notes for the question's words
 * through the workspace search tool, answers with the matching notes, and says that web search is unavailable.
 */
export class ChatRunner {
  constructor(private readonly worker: Account) {}

  /** Checks that the chat is the caller's in that workspace and the reply message is an assistant message of it. */
  async prepare(req: ChatRunRequest) {
    const workspace = await SundewWorkspace.load(req.workspaceId, {
      resolve: { members: { $each: { chats: { $each: { $onError: "catch" } } } } },
      loadAs: this.worker,
    });
    if (!workspace.$isLoaded) throw new ChatRunRefused("Workspace not found");
    const member = workspace.members[req.userId];
    if (!member || member.deleted) throw new ChatRunRefused("Not a member of this workspace");
    if (!member.chats.some((c) => c?.$jazz.id === req.chatId)) throw new ChatRunRefused("Chat not found");
    const chat = await this.loadChat(req.chatId);
    const reply = chat?.messages.find((m) => m.$jazz.id === req.replyMessageId);
    if (!chat || !reply || reply.role !== "assistant") throw new ChatRunRefused("Reply message not found");
    return { chat, reply };
  }

  private async loadChat(chatId: string) {
    const chat = await Chat.load(chatId, {
      resolve: { messages: { $each: { parts: { $each: { text: true, $onError: "catch" } } } }, config: true },
      loadAs: this.worker,
    });
    return chat.$isLoaded ? chat : null;
  }

  private async cancelled(chatId: string): Promise<boolean> {
    const chat = await Chat.load(chatId, { loadAs: this.worker });
    return !chat.$isLoaded || chat.cancelled;
  }

  /** Checks the request, then writes the reply in the background; `done` settles when the run ends. */
  async start(req: ChatRunRequest): Promise<{ done: Promise<void> }> {
    const prepared = await this.prepare(req);
    return { done: this.write(req, prepared) };
  }

  /** Writes the reply; the chat ends "human", or "error" with the reason; a stop by the user is left as it is. */
  private async write(req: ChatRunRequest, { chat, reply }: Awaited<ReturnType<ChatRunner["prepare"]>>): Promise<void> {
    try {
      if (await this.cancelled(req.chatId)) return;
      chat.$jazz.set("state", "ai");
      // A retry fills the same message again: what an earlier run wrote is replaced.
      if (reply.parts.length > 0) reply.parts.$jazz.splice(0, reply.parts.length);
      const owner = reply.parts.$jazz.owner as Group;
      const index = chat.messages.findIndex((m) => m.$jazz.id === req.replyMessageId);
      const question = chat.messages
        .slice(0, index)
        .reverse()
        .find((m) => m.role === "user");
      const textPart = question?.parts.find((p) => p.$isLoaded && p.type === "text");
      const questionText = plainTextOfHtml(textPart?.$isLoaded && textPart.text.$isLoaded ? textPart.text.toString() : "");

      const paragraphs: string[] = [];
      if (chat.config.useNoteSearch) {
        const found = await this.searchNotes(req.workspaceId, questionText);
        if (await this.cancelled(req.chatId)) return;
        const output = aiToolWorkspaceSearchAgent.outputSchema.parse({
          summary: found.length ? `${found.length} matching note${found.length === 1 ? "" : "s"}` : "No matching notes",
          results: found,
        });
        reply.parts.$jazz.push(
          ChatMessageToolUIPart.create(
            {
              type: "tool",
              typeName: aiToolWorkspaceSearchAgent.key,
              text: co.richText().create("", owner),
              toolCallId: `call_${randomBytes(8).toString("hex")}`,
              state: "output-available",
              input: null,
              output: null,
              inputV2: co.plainText().create(JSON.stringify({ query: questionText }), owner),
              outputV2: co.plainText().create(JSON.stringify(output), owner),
              errorText: "",
              providerExecuted: true,
            },
            owner,
          ),
        );
        if (found.length) {
          const items = found.map((n) => `<li><p><a href="${escapeHtml(n.id)}">${escapeHtml(n.title)}</a></p></li>`).join("");
          paragraphs.push(`<p>These notes of the workspace match your question:</p><ul>${items}</ul>`);
        } else paragraphs.push("<p>I found no note in this workspace that matches your question.</p>");
      } else paragraphs.push("<p>Note tools are turned off for this chat, so I cannot look into the workspace.</p>");
      if (chat.config.useWebSearch) paragraphs.push("<p>Web search is unavailable offline.</p>");

      if (await this.cancelled(req.chatId)) return;
      reply.parts.$jazz.push(ChatMessageTextPart.create({ type: "text", text: co.richText().create(paragraphs.join(""), owner), state: "done" }, owner));
      if (await this.cancelled(req.chatId)) return;
      chat.$jazz.set("state", "human");
    } catch (err) {
      if (!(await this.cancelled(req.chatId))) {
        chat.$jazz.set("errorText", err instanceof Error ? err.message : String(err));
        chat.$jazz.set("state", "error");
      }
    } finally {
      await this.worker.$jazz.waitForAllCoValuesSync();
    }
  }

  /** Notes whose text holds every word of the question (or any, when none holds all), at most ten. */
  private async searchNotes(workspaceId: string, question: string) {
    const workspace = await SundewWorkspace.load(workspaceId, {
      resolve: { notes: { $each: { text: true, $onError: "catch" } } },
      loadAs: this.worker,
    });
    if (!workspace.$isLoaded) return [];
    const terms = searchTerms(question);
    const notes = [];
    for (const n of workspace.notes) {
      if (!n.$isLoaded || n.deleted) continue;
      const text = plainTextOfHtml(n.text.toString());
      const lower = text.toLowerCase();
      notes.push({ id: n.$jazz.id, title: text.split("\n")[0] ?? "", hits: terms.filter((t) => lower.includes(t)).length });
    }
    const all = notes.filter((n) => terms.length > 0 && n.hits === terms.length);
    const chosen = (all.length ? all : notes.filter((n) => n.hits > 0)).sort((a, b) => b.hits - a.hits).slice(0, 10);
    return chosen.map((n) => ({ id: sdObjectId(workspaceId, "notes", n.id), title: n.title || "Untitled", meta: {} }));
  }
}

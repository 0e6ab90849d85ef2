import { randomBytes } from "node:crypto";
import {
  aiToolMemorySearch,
  aiToolWorkspaceCreateObjects,
  aiToolWorkspaceReadBulk,
  aiToolWorkspaceSearchAgent,
  aiToolWorkspaceSnapshot,
  aiToolWorkspaceUpdateRelations,
  type SdObject,
} from "@sundew/shared-model";
import { escapeHtml, escapeMarkdown } from "./chat-text.ts";
import { NOTE_TOOLS_OFF, WEB_UNAVAILABLE, type ChatModel, type ConversationItem, type ModelContext, type ModelStep } from "./model.ts";

type ObjectKind = "note" | "todoitem" | "tag" | "collection";
type TargetKind = "tag" | "collection" | "todoitem";

/** What a plain request asks for. */
export type PlainRequest =
  | { kind: "create"; object: ObjectKind; title: string; body: string }
  | { kind: "link"; action: "link" | "unlink"; note: string; target: string; targetKind: TargetKind | null }
  | { kind: "read"; note: string }
  | { kind: "overview" }
  | { kind: "web"; query: string }
  | { kind: "memory"; query: string }
  | { kind: "search"; query: string };

const KIND_WORDS: Record<string, ObjectKind> = { note: "note", todo: "todoitem", "todo item": "todoitem", "to-do": "todoitem", task: "todoitem", tag: "tag", collection: "collection", folder: "collection" };
const KIND = "(note|todo item|todo|to-do|task|tag|collection|folder)";

const unquote = (text: string) => text.trim().replace(/^["'“‘«](.*)["'”’»]$/s, "$1").trim();

function kindOf(word: string | undefined): ObjectKind | null {
  return word ? (KIND_WORDS[word.toLowerCase().replace(/\s+/g, " ")] ?? null) : null;
}

/** Title and body of "titled X saying Y", "called X", "about X", "saying Y" or "X: Y". */
function titleAndBody(rest: string): { title: string; body: string } {
  if (/^\s*:/.test(rest)) return { title: "", body: unquote(rest.replace(/^\s*:\s*/, "")) };
  const text = rest.trim().replace(/^[:,-]\s*/, "");
  const body = /^(.*?)\s*(?:\b(?:saying|that says|which says|with (?:the )?(?:text|content|body)|containing)\b|:)\s*(.+)$/is.exec(text);
  const head = body ? body[1] : text;
  const title = head.replace(/^(?:titled|entitled|called|named|with (?:the )?(?:title|name)|about|for|on)\s+/i, "");
  return { title: unquote(title), body: body ? unquote(body[2]) : "" };
}

/** Reads a plain request: create, link, read, overview, web or (anything else) a search of the workspace. */
export function parsePlainRequest(question: string): PlainRequest {
  const q = question
    .trim()
    .replace(/[\s.!?]+$/, "")
    .replace(/^(?:(?:hey|hi|ok|okay),?\s+)?(?:(?:please|can you|could you|would you|will you)\s+)*/i, "")
    .replace(/\s+please$/i, "")
    .trim();

  const create =
    new RegExp(`^(?:create|make|write|start|new)\\s+(?:me\\s+)?(?:(?:a|an|one)\\s+)?(?:new\\s+)?${KIND}\\b(.*)$`, "is").exec(q) ??
    new RegExp(`^(?:add)\\s+(?:me\\s+)?(?:a|an|one|new)\\s+(?:new\\s+)?${KIND}\\b(.*)$`, "is").exec(q);
  if (create) {
    const object = kindOf(create[1])!;
    const { title, body } = titleAndBody(create[2]);
    return { kind: "create", object, title, body };
  }

  const linkVerb = "(link|connect|attach|add|put|move|tag|unlink|disconnect|detach|remove|untag)";
  const link =
    new RegExp(`^${linkVerb}\\s+(?:the\\s+)?(?:note\\s+)?(.+)\\s+(?:to|with|into|in|from|under)\\s+(?:the\\s+)?(tag|collection|folder|todo item|todo|to-do|task)\\s+(.+)$`, "is").exec(q) ??
    new RegExp(`^${linkVerb}\\s+(?:the\\s+)?(?:note\\s+)?(.+?)\\s+(?:to|with|into|in|from|under)\\s+(?:the\\s+)?()(.+)$`, "is").exec(q);
  if (link) {
    const verb = link[1].toLowerCase();
    const action = ["unlink", "disconnect", "detach", "remove", "untag"].includes(verb) ? "unlink" : "link";
    const targetKind = (kindOf(link[3]) as TargetKind | null) ?? (verb === "tag" || verb === "untag" ? "tag" : null);
    return { kind: "link", action, note: unquote(link[2]), target: unquote(link[4]), targetKind };
  }

  const read = /^(?:read|open|show me|show|summari[sz]e|what does|what is in|what's in)\s+(?:me\s+)?(?:the\s+|my\s+)?note\s+(.+?)(?:\s+say)?$/is.exec(q);
  if (read) return { kind: "read", note: unquote(read[1]) };

  if (/\b(?:overview|snapshot|what(?:'s| is) in (?:my|this|the) workspace|list (?:my |all |the )?(?:tags|collections|folders|todos?|todo items|tasks|users|members|notes)|(?:which|what) (?:tags|collections)|recent notes)\b/i.test(q)) {
    return { kind: "overview" };
  }
  const memory = /\b(?:remember|recall|earlier chats?|past chats?|last time|previously|did (?:i|we) (?:ask|talk|say|discuss))\b/i;
  if (memory.test(q)) {
    const about = /\b(?:about|regarding|on)\s+(.+)$/is.exec(q);
    return { kind: "memory", query: unquote(about ? about[1] : q) };
  }
  if (/\b(?:the web|internet|online|google|websites?)\b/i.test(q)) return { kind: "web", query: q };

  const search = /^(?:find|search(?: for)?|look(?: for| up)?|show(?: me)?|list|get)\s+(?:me\s+)?(?:(?:my|the|all|any)\s+)?(?:notes?\s+)?(?:(?:about|on|regarding|for|mentioning|that mention|containing|with)\s+)?(.+)$/is.exec(q);
  return { kind: "search", query: unquote(search ? search[1] : q) };
}

const newCallId = () => `call_${randomBytes(8).toString("hex")}`;
const call = (name: string, input: unknown) => ({ id: newCallId(), name, arguments: JSON.stringify(input) });
const link = (o: { id: string; title: string }) => `[${escapeMarkdown(o.title || "Untitled")}](${o.id})`;
const KIND_NAMES: Record<ObjectKind, string> = { note: "note", todoitem: "todo item", tag: "tag", collection: "collection" };

/** The tool results of the current turn (after the last user message), by tool name, newest last. */
function turnResults(conversation: ConversationItem[]) {
  const lastUser = conversation.map((c) => c.role).lastIndexOf("user");
  return conversation.slice(lastUser + 1).flatMap((c) => {
    if (c.role !== "tool") return [];
    let value: unknown = null;
    try {
      value = JSON.parse(c.content);
    } catch {
      value = { error: c.content };
    }
    return [{ name: c.name, value: value as Record<string, unknown> }];
  });
}

function toolError(value: unknown): string | null {
  return value && typeof value === "object" && "error" in value && typeof value.error === "string" ? value.error : null;
}

/** A name matched against titles: exact (ignoring case) first, then one that contains the other. */
function bestMatch<T extends { title: string }>(name: string, items: T[]): T | null {
  const n = name.toLowerCase();
  return (
    items.find((i) => i.title.toLowerCase() === n) ??
    items.find((i) => i.title.toLowerCase().includes(n)) ??
    items.find((i) => n.includes(i.title.toLowerCase()) && i.title.length > 0) ??
    null
  );
}

/**
 * The built-in model: a small deterministic planner standing in for a language model. It reads the
 * user's last message as a plain request, calls the workspace tools that request needs, one step at a
 * time, and answers from their results. It has no web access and says so.
 */
export class BuiltInModel implements ChatModel {
  async next(conversation: ConversationItem[], context: ModelContext): Promise<ModelStep> {
    const lastUser = [...conversation].reverse().find((c) => c.role === "user");
    const request = parsePlainRequest(lastUser?.content ?? "");
    const offered = new Set(context.tools.map((t) => t.name));
    const results = turnResults(conversation);
    const say = (text: string): ModelStep => ({ text, toolCalls: [] });
    const webNote = context.webAccess ? `\n\n${WEB_UNAVAILABLE}` : "";

    if (request.kind === "web") {
      return say(context.webAccess ? `${WEB_UNAVAILABLE} I can only look into the notes of this workspace.` : "Web access is turned off for this chat.");
    }
    if (request.kind === "memory") {
      if (!offered.has(aiToolMemorySearch.key)) return say("Memory of earlier chats is turned off for this chat.");
      if (results.length === 0) return { text: "", toolCalls: [call(aiToolMemorySearch.key, { query: request.query })] };
      const failed = toolError(results[0].value);
      if (failed) return say(`I could not do that: ${failed}`);
      const memories = (results[0].value as unknown as Array<{ memory: string }>) ?? [];
      return say(
        memories.length
          ? `From your earlier chats:\n\n${memories.map((m) => `- ${escapeMarkdown(m.memory.replace(/\s+/g, " "))}`).join("\n")}`
          : "I found nothing about that in your earlier chats.",
      );
    }
    const needs =
      request.kind === "create" ? [aiToolWorkspaceCreateObjects.key] : request.kind === "link" ? [aiToolWorkspaceSnapshot.key, aiToolWorkspaceUpdateRelations.key] : [aiToolWorkspaceSearchAgent.key];
    if (!needs.every((n) => offered.has(n))) return say(`${NOTE_TOOLS_OFF}${webNote}`);

    const failed = results.map((r) => toolError(r.value)).find((e) => e !== null);
    if (failed) return say(`I could not do that: ${failed}`);

    switch (request.kind) {
      case "create":
        return results.length === 0 ? { text: "", toolCalls: [call(aiToolWorkspaceCreateObjects.key, createInput(request))] } : say(createdText(results[0].value, request.object));
      case "search":
        if (results.length === 0) return { text: "", toolCalls: [call(aiToolWorkspaceSearchAgent.key, { query: request.query })] };
        return say(`${foundText(results[0].value.results as SdObject[])}${webNote}`);
      case "overview":
        if (results.length === 0) return { text: "", toolCalls: [call(aiToolWorkspaceSnapshot.key, { include: {} })] };
        return say(overviewText(results[0].value));
      case "read":
        return this.read(request.note, results, offered);
      case "link":
        return this.link(request, results);
    }
  }

  private read(name: string, results: ReturnType<typeof turnResults>, offered: Set<string>): ModelStep {
    if (results.length === 0) return { text: "", toolCalls: [call(aiToolWorkspaceSearchAgent.key, { query: name })] };
    const found = (results[0].value.results as SdObject[]) ?? [];
    const note = bestMatch(name, found) ?? found[0];
    if (!note) return { text: `I found no note called "${escapeMarkdown(name)}" in this workspace.`, toolCalls: [] };
    if (results.length === 1 && offered.has(aiToolWorkspaceReadBulk.key)) {
      return { text: "", toolCalls: [call(aiToolWorkspaceReadBulk.key, { urlIds: [note.id], fields: ["content"] })] };
    }
    const read = ((results[1]?.value.results as SdObject[]) ?? [])[0];
    return { text: read ? `${link(read)}:\n\n${read.content ?? ""}` : `${link(note)} could not be read.`, toolCalls: [] };
  }

  private link(request: Extract<PlainRequest, { kind: "link" }>, results: ReturnType<typeof turnResults>): ModelStep {
    if (results.length === 0) {
      return {
        text: "",
        toolCalls: [
          call(aiToolWorkspaceSnapshot.key, { include: { users: false, recentNotes: { limit: 0 }, recentTodoItems: { limit: 100, status: "all" } } }),
          call(aiToolWorkspaceSearchAgent.key, { query: request.note }),
        ],
      };
    }
    const relations = results.find((r) => r.name === aiToolWorkspaceUpdateRelations.key);
    if (relations) {
      const lines = (relations.value.results as Array<{ status: string; message?: string }>).map((r) =>
        r.status === "error" ? `That did not work: ${r.message ?? "unknown error"}` : `Done: the note is ${r.status} ${request.action === "link" ? "to" : "from"} ${escapeMarkdown(request.target)}.`,
      );
      return { text: lines.join("\n\n"), toolCalls: [] };
    }
    const snapshot = results.find((r) => r.name === aiToolWorkspaceSnapshot.key)?.value ?? {};
    const notes = (results.find((r) => r.name === aiToolWorkspaceSearchAgent.key)?.value.results as SdObject[]) ?? [];
    const note = bestMatch(request.note, notes) ?? notes[0];
    const groups: Array<[TargetKind, SdObject[]]> = [
      ["tag", (snapshot.tags as SdObject[]) ?? []],
      ["collection", (snapshot.collections as SdObject[]) ?? []],
      ["todoitem", (snapshot.recentTodoItems as SdObject[]) ?? []],
    ];
    let target: { kind: TargetKind; object: SdObject } | null = null;
    for (const [kind, objects] of groups) {
      if (request.targetKind && request.targetKind !== kind) continue;
      const match = bestMatch(request.target, objects);
      if (match) {
        target = { kind, object: match };
        break;
      }
    }
    if (!note) return { text: `I found no note called "${escapeMarkdown(request.note)}" in this workspace.`, toolCalls: [] };
    if (!target) {
      const kindName = request.targetKind ? KIND_NAMES[request.targetKind] : "tag, collection or todo item";
      return { text: `I found no ${kindName} called "${escapeMarkdown(request.target)}" in this workspace.`, toolCalls: [] };
    }
    const relation = target.kind === "tag" ? "note_to_tag" : target.kind === "collection" ? "note_to_collection" : "note_to_todoitem";
    return {
      text: "",
      toolCalls: [call(aiToolWorkspaceUpdateRelations.key, { operations: [{ action: request.action, relation, fromId: note.id, toId: target.object.id }] })],
    };
  }
}

function createInput(request: Extract<PlainRequest, { kind: "create" }>) {
  const title = request.title || (request.body ? "" : "New note");
  const body = request.body ? `<p>${escapeHtml(request.body)}</p>` : "";
  switch (request.object) {
    case "note":
      return { objects: [{ kind: "note", text: `${title ? `<h1>${escapeHtml(title)}</h1>` : ""}${body}` }] };
    case "todoitem":
      return { objects: [{ kind: "todoitem", text: `<p>${escapeHtml(request.title || request.body || "New todo item")}</p>${request.title ? body : ""}` }] };
    default: {
      const name = request.title || request.body || `New ${request.object}`;
      return { objects: [{ kind: request.object, name, description: request.body && request.title ? body : `<p>${escapeHtml(name)}</p>` }] };
    }
  }
}

function createdText(output: Record<string, unknown>, kind: ObjectKind): string {
  const created = (output.results as SdObject[]) ?? [];
  if (created.length === 0) return `No ${KIND_NAMES[kind]} was created.`;
  return `I created the ${KIND_NAMES[kind]} ${created.map(link).join(", ")}.`;
}

function foundText(found: SdObject[]): string {
  if (!found?.length) return "I found no note in this workspace that matches your question.";
  return `These notes of the workspace match your question:\n\n${found.map((n) => `- ${link(n)}`).join("\n")}`;
}

function overviewText(snapshot: Record<string, unknown>): string {
  const section = (title: string, items: unknown) => {
    const list = (items as SdObject[] | undefined) ?? [];
    return `**${title}:** ${list.length ? list.map(link).join(", ") : "none"}`;
  };
  return [
    section("Members", snapshot.users),
    section("Tags", snapshot.tags),
    section("Collections", snapshot.collections),
    section("Recent notes", snapshot.recentNotes),
    section("Open todo items", snapshot.recentTodoItems),
  ].join("\n\n");
}

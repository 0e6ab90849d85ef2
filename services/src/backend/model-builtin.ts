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
import { escapeHtml, escapeMarkdown, wordsOf } from "./chat-text.ts";
import { NOTE_TOOLS_OFF, WEB_UNAVAILABLE, type ChatModel, type ConversationItem, type ModelContext, type ModelStep, type ModelToolCall } from "./model.ts";

type ObjectKind = "note" | "todoitem" | "tag" | "collection";
type TargetKind = "tag" | "collection" | "todoitem";

/** What a plain request asks for. */
export type PlainRequest =
  | { kind: "create"; object: ObjectKind; title: string; body: string }
  | { kind: "link"; action: "link" | "unlink"; note: string; target: string; targetKind: TargetKind | null }
  | { kind: "read"; note: string }
  | { kind: "overview" }
  | { kind: "todos"; status: "open" | "completed" }
  | { kind: "web"; query: string }
  | { kind: "memory"; query: string }
  | { kind: "search"; query: string };

const KIND_WORDS: Record<string, ObjectKind> = { note: "note", todo: "todoitem", "todo item": "todoitem", "to-do": "todoitem", task: "todoitem", tag: "tag", collection: "collection", folder: "collection" };
const KIND = "(note|todo item|todo|to-do|task|tag|collection|folder)";

const unquote = (text: string) => text.trim().replace(/^["'“‘«](.*)["'”’»]$/s, "$1").trim();
/** A name as the user gave it, without a leading "my" or "the" ("my shopping list" names "shopping list"). */
const named = (text: string) => unquote(unquote(text).replace(/^(?:my|our|the)\s+/i, ""));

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

/** The text without the spaces, full stops, question and exclamation marks it ends with. */
function withoutClosingMarks(text: string): string {
  let end = text.length;
  while (end > 0 && " \t\n.!?".includes(text[end - 1])) end--;
  return text.slice(0, end).trimStart();
}

/** Reads a plain request: create, link, read, overview, web or (anything else) a search of the workspace. */
export function parsePlainRequest(question: string): PlainRequest {
  // Runs of white space become one space first, and the closing marks are cut off without a pattern, so that
  // no pattern below backtracks through a long run of them (a pasted text may hold thousands).
  const q = withoutClosingMarks(
    withoutClosingMarks(question.replace(/\s+/g, " ")).replace(/^(?:(?:hey|hi|ok|okay),? )?(?:(?:please|can you|could you|would you|will you) )*/i, ""),
  )
    .replace(/ please$/i, "")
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
    // Without a kind the last "to", "with" or "in" parts note and target: titles hold such words more often than tags do.
    new RegExp(`^${linkVerb}\\s+(?:the\\s+)?(?:note\\s+)?(.+)\\s+(?:to|with|into|in|from|under)\\s+(?:the\\s+)?()(.+)$`, "is").exec(q);
  if (link) {
    const verb = link[1].toLowerCase();
    const action = ["unlink", "disconnect", "detach", "remove", "untag"].includes(verb) ? "unlink" : "link";
    const targetKind = (kindOf(link[3]) as TargetKind | null) ?? (verb === "tag" || verb === "untag" ? "tag" : null);
    return { kind: "link", action, note: named(link[2]), target: named(link[4]), targetKind };
  }

  const read = /^(?:read|open|show me|show|summari[sz]e|what does|what is in|what's in)\s+(?:me\s+)?(?:the\s+|my\s+)?note\s+(.+?)(?:\s+say)?$/is.exec(q);
  if (read) return { kind: "read", note: unquote(read[1]) };

  const todos = /^(?:(?:what|which|list|show|tell|give|get|do i have|are there)\b.*\b(?:todos?|to-dos?|todo items?|tasks)\b|what do i (?:still )?have to do\b)/i.exec(q);
  if (todos) return { kind: "todos", status: /\b(?:completed|done|finished)\b/i.test(q) ? "completed" : "open" };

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
const quoted = (name: string) => `"${escapeMarkdown(name)}"`;
const KIND_NAMES: Record<ObjectKind, string> = { note: "note", todoitem: "todo item", tag: "tag", collection: "collection" };
const RELATIONS: Record<TargetKind, "note_to_tag" | "note_to_collection" | "note_to_todoitem"> = {
  tag: "note_to_tag",
  collection: "note_to_collection",
  todoitem: "note_to_todoitem",
};

/** A tool result of the current turn, with the input it was called with. */
interface TurnResult {
  name: string;
  input: Record<string, unknown>;
  value: Record<string, unknown>;
}

const parseJson = (text: string, fallback: (text: string) => unknown) => {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return fallback(text);
  }
};

/** The tool results of the current turn (after the last user message), oldest first. */
function turnResults(conversation: ConversationItem[]): TurnResult[] {
  const lastUser = conversation.map((c) => c.role).lastIndexOf("user");
  const turn = conversation.slice(lastUser + 1);
  const inputs = new Map(turn.flatMap((c) => (c.role === "assistant" ? (c.toolCalls ?? []).map((t) => [t.id, t.arguments] as const) : [])));
  return turn.flatMap((c) => {
    if (c.role !== "tool") return [];
    const input = parseJson(inputs.get(c.toolCallId) ?? "{}", () => ({})) as Record<string, unknown>;
    return [{ name: c.name, input, value: parseJson(c.content, (error) => ({ error })) as Record<string, unknown> }];
  });
}

function toolError(value: unknown): string | null {
  return value && typeof value === "object" && "error" in value && typeof value.error === "string" ? value.error : null;
}

/** What a name the user gave picks out of a list: one item, several, or none. */
type Named<T> = { one: T } | { several: T[] } | { none: true };

/**
 * The items a name picks out without doubt: titles equal to it (ignoring case, accents and punctuation)
 * first; else titles holding it as a whole phrase. A name never picks an item whose title does not carry
 * it, whatever else the item holds.
 */
export function pickNamed<T extends { title: string }>(name: string, items: T[]): Named<T> {
  const phrase = wordsOf(name).join(" ");
  if (!phrase) return { none: true };
  const titled = items.map((item) => ({ item, title: wordsOf(item.title).join(" ") }));
  for (const fits of [(t: string) => t === phrase, (t: string) => ` ${t} `.includes(` ${phrase} `)]) {
    const found = titled.filter((t) => fits(t.title)).map((t) => t.item);
    const unique = [...new Map(found.map((f) => [(f as { id?: string }).id ?? f.title, f])).values()];
    if (unique.length === 1) return { one: unique[0] };
    if (unique.length > 1) return { several: unique };
  }
  return { none: true };
}

const listed = (items: SdObject[]) => items.map(link).join(", ");

/** The answer to a note name that picked no note or several: nothing was changed, and what would help. */
function noteNotPicked(name: string, picked: Named<SdObject>, mentions: SdObject[], unchanged = ", so I changed nothing"): string {
  if ("several" in picked) return `Several notes fit ${quoted(name)}: ${listed(picked.several)}. Which one do you mean? Tell me its full title.`;
  const hint = mentions.length ? ` ${mentions.length === 1 ? "This note mentions" : "These notes mention"} it: ${listed(mentions)}. Tell me the title of the note you mean.` : "";
  return `I found no note titled ${quoted(name)}${unchanged}.${hint}`;
}

/**
 * The built-in model: a small deterministic planner standing in for a language model. It reads the
 * user's last message as a plain request, calls the workspace tools that request needs, one step at a
 * time, and answers from their results. It acts only on objects the user named without doubt, names
 * what it changed, and asks when a name fits several. It has no web access and says so when asked.
 */
export class BuiltInModel implements ChatModel {
  async next(conversation: ConversationItem[], context: ModelContext): Promise<ModelStep> {
    const lastUser = [...conversation].reverse().find((c) => c.role === "user");
    const request = parsePlainRequest(lastUser?.content ?? "");
    const offered = new Set(context.tools.map((t) => t.name));
    const results = turnResults(conversation);
    const say = (text: string): ModelStep => ({ text, toolCalls: [] });
    const ask = (...calls: ModelToolCall[]): ModelStep => ({ text: "", toolCalls: calls });

    if (request.kind === "web") {
      return say(context.webAccess ? `${WEB_UNAVAILABLE} I can only look into the notes of this workspace.` : "Web access is turned off for this chat.");
    }
    if (request.kind === "memory") {
      if (!offered.has(aiToolMemorySearch.key)) return say("Memory of earlier chats is turned off for this chat.");
      if (results.length === 0) return ask(call(aiToolMemorySearch.key, { query: request.query }));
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
      request.kind === "create"
        ? [aiToolWorkspaceCreateObjects.key]
        : request.kind === "link"
          ? [aiToolWorkspaceSnapshot.key, aiToolWorkspaceSearchAgent.key, aiToolWorkspaceUpdateRelations.key]
          : request.kind === "overview" || request.kind === "todos"
            ? [aiToolWorkspaceSnapshot.key]
            : [aiToolWorkspaceSearchAgent.key];
    if (!needs.every((n) => offered.has(n))) return say(NOTE_TOOLS_OFF);

    const failed = results.map((r) => toolError(r.value)).find((e) => e !== null);
    if (failed) return say(`I could not do that: ${failed}`);

    switch (request.kind) {
      case "create":
        return results.length === 0 ? ask(call(aiToolWorkspaceCreateObjects.key, createInput(request))) : say(createdText(results[0].value, request.object));
      case "search":
        if (results.length === 0) return ask(call(aiToolWorkspaceSearchAgent.key, { query: request.query }));
        return say(foundText(results[0].value.results as SdObject[]));
      case "overview":
        if (results.length === 0) return ask(call(aiToolWorkspaceSnapshot.key, { include: {} }));
        return say(overviewText(results[0].value));
      case "todos":
        if (results.length === 0) {
          const include = { users: false, tags: false, collections: false, recentNotes: { limit: 0 }, recentTodoItems: { limit: 100, status: request.status } };
          return ask(call(aiToolWorkspaceSnapshot.key, { include }));
        }
        return say(todosText((results[0].value.recentTodoItems as SdObject[]) ?? [], request.status));
      case "read":
        return this.read(request.note, results, offered);
      case "link":
        return this.link(request, results);
    }
  }

  private read(name: string, results: TurnResult[], offered: Set<string>): ModelStep {
    if (results.length === 0) return { text: "", toolCalls: [call(aiToolWorkspaceSearchAgent.key, { query: name })] };
    const found = (results[0].value.results as SdObject[]) ?? [];
    const picked = pickNamed(name, found);
    if (!("one" in picked)) return { text: noteNotPicked(name, picked, found, ""), toolCalls: [] };
    const note = picked.one;
    if (results.length === 1 && offered.has(aiToolWorkspaceReadBulk.key)) {
      return { text: "", toolCalls: [call(aiToolWorkspaceReadBulk.key, { urlIds: [note.id], fields: ["content"] })] };
    }
    const read = ((results[1]?.value.results as SdObject[]) ?? [])[0];
    return { text: read ? `${link(read)}:\n\n${read.content ?? ""}` : `${link(note)} could not be read.`, toolCalls: [] };
  }

  private link(request: Extract<PlainRequest, { kind: "link" }>, results: TurnResult[]): ModelStep {
    if (results.length === 0) {
      return {
        text: "",
        toolCalls: [
          call(aiToolWorkspaceSnapshot.key, { include: { users: false, recentNotes: { limit: 0 }, recentTodoItems: { limit: 100, status: "all" } } }),
          call(aiToolWorkspaceSearchAgent.key, { query: request.note }),
        ],
      };
    }
    const snapshot = results.find((r) => r.name === aiToolWorkspaceSnapshot.key)?.value ?? {};
    const searched = (query: string) => {
      const found = results.find((r) => r.name === aiToolWorkspaceSearchAgent.key && r.input.query === query);
      return found ? ((found.value.results as SdObject[]) ?? []) : null;
    };

    // The target: among the groups the request allows, titles equal to the name first, across groups.
    const groups = (["tag", "collection", "todoitem"] as const).filter((kind) => !request.targetKind || request.targetKind === kind);
    const candidates = groups.flatMap((kind) =>
      (((kind === "tag" ? snapshot.tags : kind === "collection" ? snapshot.collections : snapshot.recentTodoItems) as SdObject[] | undefined) ?? []).map((object) => ({
        kind,
        object,
        id: object.id,
        title: object.title,
      })),
    );
    const target = pickNamed(request.target, candidates);
    const kindName = request.targetKind ? KIND_NAMES[request.targetKind] : "tag, collection or todo item";
    if ("none" in target) {
      // "Add milk to my shopping list": a target that is a note asks for a change of the note's text.
      const notesNamed = searched(request.target);
      if (notesNamed === null && !request.targetKind) return { text: "", toolCalls: [call(aiToolWorkspaceSearchAgent.key, { query: request.target })] };
      const note = pickNamed(request.target, notesNamed ?? []);
      if ("one" in note) {
        return {
          text:
            `I cannot change the text of the note ${link(note.one)}, so I changed nothing. ` +
            "I can create notes, todo items, tags and collections, and link a note to a tag, a collection or a todo item.",
          toolCalls: [],
        };
      }
      return { text: `I found no ${kindName} called ${quoted(request.target)} in this workspace, so I changed nothing.`, toolCalls: [] };
    }

    const notes = searched(request.note) ?? [];
    const note = pickNamed(request.note, notes);
    if (!("one" in note)) return { text: noteNotPicked(request.note, note, notes), toolCalls: [] };
    if ("several" in target) {
      const named = target.several.map((t) => `the ${KIND_NAMES[t.kind]} ${link(t.object)}`).join(", ");
      return { text: `Several objects fit ${quoted(request.target)}: ${named}. Which one do you mean?`, toolCalls: [] };
    }
    const { kind, object } = target.one;
    const relations = results.find((r) => r.name === aiToolWorkspaceUpdateRelations.key);
    if (!relations) {
      const operation = { action: request.action, relation: RELATIONS[kind], fromId: note.one.id, toId: object.id };
      return { text: "", toolCalls: [call(aiToolWorkspaceUpdateRelations.key, { operations: [operation] })] };
    }
    const outcome = ((relations.value.results as Array<{ status: string; message?: string }>) ?? [])[0];
    if (!outcome || outcome.status === "error") return { text: `That did not work: ${outcome?.message ?? "unknown error"}`, toolCalls: [] };
    const done = request.action === "link" ? `linked the note ${link(note.one)} to` : `unlinked the note ${link(note.one)} from`;
    return { text: `Done: I ${done} the ${KIND_NAMES[kind]} ${link(object)}.`, toolCalls: [] };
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

function todosText(items: SdObject[], status: "open" | "completed"): string {
  if (items.length === 0) return `You have no ${status} todo items.`;
  return `Your ${status} todo items:\n\n${items.map((t) => `- ${link(t)}`).join("\n")}`;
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

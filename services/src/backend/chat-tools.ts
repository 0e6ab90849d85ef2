import type { Account } from "jazz-tools";
import type { z } from "zod";
import { htmlToMd, titleForMd } from "@sundew/utils";
import { Chat, Collection, Entry, Quest, SundewWorkspace, SundewWorkspaceMember, Tag } from "@sundew/jazz-schema";
import type { co } from "jazz-tools";
import {
  aiToolMemorySearch,
  aiToolWorkspaceCreateObjects,
  aiToolWorkspaceReadBulk,
  aiToolWorkspaceSearchAgent,
  aiToolWorkspaceSnapshot,
  aiToolWorkspaceUpdateRelations,
  parseSdObjectId,
  sdObjectId,
  workspaceActions,
  type SdObject,
  type SdObjectBase,
  type SdObjectKind,
} from "@sundew/shared-model";
import { plainTextOfHtml, sanitizeRecordHtml, wordsOf } from "./chat-text.ts";

/** A tool call the caller may not make: not a member, or an object outside the workspace. */
export class ToolAccessError extends Error {}

/** What the model is told about a tool, and how the back end runs it. */
export interface ChatTool {
  key: string;
  /** Model-facing description. */
  description: string;
  inputSchema: z.ZodType;
  outputSchema: z.ZodType;
  run(input: unknown): Promise<unknown>;
}

const NOTE_TEXT = { tags: { $each: { $onError: "catch" } }, collections: { $each: { $onError: "catch" } }, quests: { $each: { $onError: "catch" } }, text: true } as const;

type LoadedNote = Awaited<ReturnType<typeof loadNote>>;
type ToolWorkspace = co.loaded<
  typeof SundewWorkspace,
  { members: true; activityFeed: true; notes: true; tags: true; collections: true; quests: true; attachments: true }
>;

/** Ids of a list's items, in list order. */
const listIds = (list: { $jazz: { raw: { asArray(): unknown[] } } }) => list.$jazz.raw.asArray().filter((id): id is string => typeof id === "string");
/** Ids of a record's values. */
const recordIds = (record: { $jazz: { raw: { keys(): string[]; get(key: string): unknown } } }) =>
  record.$jazz.raw.keys().flatMap((k) => {
    const id = record.$jazz.raw.get(k);
    return typeof id === "string" ? [id] : [];
  });
type NamedRecord = { $jazz: { id: string }; name: string; deleted: boolean };

async function loadNote(id: string, loadAs: Account) {
  const note = await Entry.load(id, { resolve: NOTE_TEXT, loadAs });
  return note.$isLoaded ? note : null;
}

/** The title of stored note HTML, as the notes list shows it. */
export function noteTitle(html: string): string {
  return titleForMd(htmlToMd(html));
}

/** Common words that say nothing about which note is meant. */
const STOP_WORDS = new Set(
  `a about after all also am an and any are as at be been but by can could did do does for from get give had has have
   he her his how i if in into is it its just let me mine my no not notes note of on onto or our ours out over please
   search find look show tell she so some than that the their them there they this those to under up us was we
   were what when where which who whom why will with would you your yours`.split(/\s+/),
);

/** Words of a query worth searching for, each once. */
export function searchTerms(query: string): string[] {
  return [...new Set(wordsOf(query).filter((w) => w.length > 1 && !STOP_WORDS.has(w)))];
}

/**
 * The workspace tools of one member's chat run. Every call acts as the back end's account, which
 * administers every workspace, so each call first checks that the user is still a member, and every
 * object an input names must be a live object of this workspace; anything else is refused.
 */
export class WorkspaceTools {
  private constructor(
    private readonly worker: Account,
    private readonly workspace: ToolWorkspace,
    private readonly clerkUserId: string,
  ) {}

  static async open(worker: Account, workspaceId: string, clerkUserId: string): Promise<WorkspaceTools> {
    const workspace = await SundewWorkspace.load(workspaceId, {
      resolve: { members: true, activityFeed: true, notes: true, tags: true, collections: true, quests: true, attachments: true },
      loadAs: worker,
    });
    if (!workspace.$isLoaded) throw new ToolAccessError("Workspace not found");
    const tools = new WorkspaceTools(worker, workspace, clerkUserId);
    await tools.member();
    return tools;
  }

  get workspaceId(): string {
    return this.workspace.$jazz.id;
  }

  /** The caller's member record; refused when the user is not (or no longer) a member. */
  private async member() {
    const member = await this.loadMember(this.clerkUserId);
    if (!member?.$isLoaded || member.deleted) throw new ToolAccessError("Not a member of this workspace");
    const group = this.workspace.$jazz.owner;
    if (member.jazzAccountId && !group.getRoleOf(member.jazzAccountId)) throw new ToolAccessError("Not a member of this workspace");
    return member;
  }

  private async loadMember(clerkUserId: string) {
    const id = this.workspace.members.$jazz.raw.get(clerkUserId);
    if (typeof id !== "string") return null;
    const member = await SundewWorkspaceMember.load(id, { resolve: { profile: true }, loadAs: this.worker });
    return member.$isLoaded ? member : null;
  }

  private actions() {
    return workspaceActions({ clerkUserId: this.clerkUserId, workspace: this.workspace, loadAs: this.worker });
  }

  /** The object id named by a canonical identifier of this workspace of the given kind, or a refusal. */
  private ownId(urlId: string, kinds: SdObjectKind[]): { kind: SdObjectKind; objectId: string } {
    const parsed = parseSdObjectId(urlId);
    if (!parsed) throw new ToolAccessError(`Not an object id: ${urlId}`);
    if (parsed.workspaceId !== this.workspaceId) throw new ToolAccessError(`Not an object of this workspace: ${urlId}`);
    if (!kinds.includes(parsed.kind)) throw new ToolAccessError(`Expected ${kinds.join(" or ")}: ${urlId}`);
    const listed =
      parsed.kind === "notes"
        ? listIds(this.workspace.notes).includes(parsed.objectId)
        : parsed.kind === "tags"
          ? this.tagIds().includes(parsed.objectId)
          : parsed.kind === "collections"
            ? this.collectionIds().includes(parsed.objectId)
            : parsed.kind === "todoitems"
              ? this.questIds().includes(parsed.objectId)
              : typeof this.workspace.members.$jazz.raw.get(parsed.objectId) === "string";
    if (!listed) throw new ToolAccessError(`Not an object of this workspace: ${urlId}`);
    return { kind: parsed.kind, objectId: parsed.objectId };
  }

  private base(kind: SdObjectKind, record: NamedRecord): SdObjectBase {
    return { id: sdObjectId(this.workspaceId, kind, record.$jazz.id), title: record.name, meta: {} };
  }

  private noteObject(note: NonNullable<LoadedNote>, fields: readonly ("content" | "relations")[] = []): SdObject {
    const html = note.text.toString();
    const object: SdObject = {
      id: sdObjectId(this.workspaceId, "notes", note.$jazz.id),
      title: noteTitle(html),
      meta: { kind: "note", createdBy: note.creatorClerkUserId },
    };
    if (fields.includes("content")) object.content = htmlToMd(html);
    if (fields.includes("relations")) {
      const live = <T extends NamedRecord>(items: readonly (T | null | undefined | { $isLoaded: false })[]) =>
        items.filter((i): i is T => !!i && "name" in i && !(i as T).deleted);
      object.relations = {
        tags: live(note.tags as never).map((t) => this.base("tags", t)),
        collections: live(note.collections as never).map((c) => this.base("collections", c)),
        todoitems: live(note.quests as never).map((q) => this.base("todoitems", q)),
      };
    }
    return object;
  }

  /** The live notes of the workspace, newest first. */
  private async notes(): Promise<NonNullable<LoadedNote>[]> {
    const loaded = await Promise.all(listIds(this.workspace.notes).map((id) => loadNote(id, this.worker)));
    return loaded.filter((n): n is NonNullable<LoadedNote> => !!n && !n.deleted);
  }

  private async records<T extends NamedRecord>(ids: string[], schema: { load(id: string, o: { loadAs: Account }): Promise<unknown> }) {
    const loaded = (await Promise.all(ids.map((id) => schema.load(id, { loadAs: this.worker })))) as Array<(T & { $isLoaded: boolean }) | null>;
    return loaded.filter((r): r is T & { $isLoaded: true } => !!r && r.$isLoaded && !r.deleted);
  }

  private tagIds = () => recordIds(this.workspace.tags);
  private collectionIds = () => listIds(this.workspace.collections);
  private questIds = () => listIds(this.workspace.quests);

  /** Users, tags, collections, recent notes and open todo items, as the input asks. */
  async snapshot(raw: unknown): Promise<z.infer<typeof aiToolWorkspaceSnapshot.outputSchema>> {
    const { include } = aiToolWorkspaceSnapshot.inputSchema.parse(raw);
    await this.member();
    const authors = (by: "me" | "all" | string[]) =>
      by === "all" ? null : new Set(by === "me" ? [this.clerkUserId] : by.map((b) => parseSdObjectId(b)?.objectId ?? b));
    const out: z.infer<typeof aiToolWorkspaceSnapshot.outputSchema> = {};
    if (include.users) {
      const members = await Promise.all(this.workspace.members.$jazz.raw.keys().map((k) => this.loadMember(k)));
      out.users = members.flatMap((m) => (m && !m.deleted ? [{ id: sdObjectId(this.workspaceId, "users", m.clerkId), title: m.name, meta: { kind: "user" } }] : []));
    }
    if (include.tags) out.tags = (await this.records(this.tagIds(), Tag)).map((t) => this.base("tags", t));
    if (include.collections) out.collections = (await this.records(this.collectionIds(), Collection)).map((c) => this.base("collections", c));
    if (include.recentNotes.limit > 0) {
      const by = authors(include.recentNotes.by);
      out.recentNotes = (await this.notes())
        .filter((n) => !by || by.has(n.creatorClerkUserId))
        .slice(0, include.recentNotes.limit)
        .map((n) => this.noteObject(n));
    }
    if (include.recentTodoItems.limit > 0) {
      const { status, limit } = include.recentTodoItems;
      const by = authors(include.recentTodoItems.by);
      const quests = await Promise.all(this.questIds().map((id) => Quest.load(id, { resolve: { participantClerkUserIds: true }, loadAs: this.worker })));
      out.recentTodoItems = quests
        .filter((q) => q.$isLoaded && !q.deleted)
        .map((q) => q as Extract<typeof q, { $isLoaded: true }>)
        .filter((q) => status === "all" || (status === "completed") === q.completed)
        .filter((q) => !by || q.participantClerkUserIds.some((id) => by.has(id)))
        .reverse()
        .slice(0, limit)
        .map((q) => ({ ...this.base("todoitems", q), meta: { kind: "todoitem", completed: q.completed ? "yes" : "no" } }));
    }
    return aiToolWorkspaceSnapshot.outputSchema.parse(out);
  }

  /** The named objects of this workspace with their content and relations. */
  async readBulk(raw: unknown): Promise<z.infer<typeof aiToolWorkspaceReadBulk.outputSchema>> {
    const { urlIds, fields } = aiToolWorkspaceReadBulk.inputSchema.parse(raw);
    await this.member();
    const results: SdObject[] = [];
    for (const urlId of urlIds) {
      const { kind, objectId } = this.ownId(urlId, ["notes", "tags", "collections", "todoitems", "users"]);
      if (kind === "notes") {
        const note = await loadNote(objectId, this.worker);
        if (note && !note.deleted) results.push(this.noteObject(note, fields));
        continue;
      }
      if (kind === "users") {
        const member = await this.loadMember(objectId);
        if (member && !member.deleted) {
          results.push({ id: urlId, title: member.name, meta: { kind: "user" }, ...(fields.includes("content") ? { content: htmlToMd(member.profile.toString()) } : {}) });
        }
        continue;
      }
      const schema = kind === "tags" ? Tag : kind === "collections" ? Collection : Quest;
      const record = await (schema as typeof Tag).load(objectId, { resolve: { content: true, entries: { $each: { $onError: "catch" } } }, loadAs: this.worker });
      if (!record.$isLoaded || record.deleted) continue;
      const object: SdObject = { ...this.base(kind, record), meta: { kind: kind.replace(/s$/, "") } };
      if (fields.includes("content")) object.content = htmlToMd(record.content.toString());
      if (fields.includes("relations")) {
        const notes = record.entries.filter((e) => e?.$isLoaded && !e.deleted) as unknown as NonNullable<LoadedNote>[];
        object.relations = { notes: notes.map((n) => ({ id: sdObjectId(this.workspaceId, "notes", n.$jazz.id), title: "", meta: {} })) };
        for (const [i, n] of notes.entries()) {
          const loaded = await loadNote(n.$jazz.id, this.worker);
          if (loaded) object.relations.notes[i].title = noteTitle(loaded.text.toString());
        }
      }
      results.push(object);
    }
    return aiToolWorkspaceReadBulk.outputSchema.parse({ results });
  }

  /**
   * Notes holding words of the query (whole words, ignoring case and accents), those holding the most of
   * them first, then those with more of them in the title, then the newest; at most ten.
   */
  async search(raw: unknown): Promise<z.infer<typeof aiToolWorkspaceSearchAgent.outputSchema>> {
    const { query } = aiToolWorkspaceSearchAgent.inputSchema.parse(raw);
    await this.member();
    const terms = searchTerms(query);
    const scored = (await this.notes()).map((n) => {
      const html = n.text.toString();
      const title = noteTitle(html);
      const words = new Set(wordsOf(plainTextOfHtml(html)));
      const titleWords = new Set(wordsOf(title));
      return { note: n, title, hits: terms.filter((t) => words.has(t)).length, titleHits: terms.filter((t) => titleWords.has(t)).length };
    });
    const chosen = scored
      .filter((s) => s.hits > 0)
      .sort((a, b) => b.hits - a.hits || b.titleHits - a.titleHits)
      .slice(0, 10);
    const results = chosen.map((s) => ({ id: sdObjectId(this.workspaceId, "notes", s.note.$jazz.id), title: s.title, meta: {} }));
    const summary = results.length
      ? `${results.length} matching note${results.length === 1 ? "" : "s"}: ${results.map((r) => r.title).join(", ")}`
      : "No matching notes";
    return aiToolWorkspaceSearchAgent.outputSchema.parse({ summary, results });
  }

  /** Creates notes, todo items, tags and collections, in input order. */
  async createObjects(raw: unknown): Promise<z.infer<typeof aiToolWorkspaceCreateObjects.outputSchema>> {
    const { objects } = aiToolWorkspaceCreateObjects.inputSchema.parse(raw);
    await this.member();
    const parents = objects.map((o) => (o.kind === "todoitem" && o.parentId ? this.ownId(o.parentId, ["todoitems"]).objectId : null));
    const actions = this.actions();
    const results: SdObject[] = [];
    for (const [i, object] of objects.entries()) {
      if (object.kind === "note") {
        const note = actions.newNote({ text: sanitizeRecordHtml(object.text) });
        results.push({ id: sdObjectId(this.workspaceId, "notes", note.$jazz.id), title: noteTitle(note.text.toString()), meta: { kind: "note" } });
      } else if (object.kind === "todoitem") {
        const id = await actions.newTodo({ text: sanitizeRecordHtml(object.text), parentQuestId: parents[i] });
        const quest = await Quest.load(id, { loadAs: this.worker });
        results.push({ id: sdObjectId(this.workspaceId, "todoitems", id), title: quest.$isLoaded ? quest.name : "", meta: { kind: "todoitem" } });
      } else {
        const id = object.kind === "tag" ? actions.createNewTag({ name: object.name }) : await actions.createNewCollection({ name: object.name });
        const schema = object.kind === "tag" ? Tag : Collection;
        const record = await (schema as typeof Tag).load(id, { resolve: { content: true }, loadAs: this.worker });
        // A tag the workspace already held under the name's identifier comes back instead of a new one; it keeps its description and name.
        if (record.$isLoaded && (object.kind !== "tag" || record.content.toString() === "")) record.content.$jazz.applyDiff(sanitizeRecordHtml(object.description));
        results.push({ id: sdObjectId(this.workspaceId, object.kind === "tag" ? "tags" : "collections", id), title: record.$isLoaded ? record.name : object.name, meta: { kind: object.kind } });
      }
    }
    return aiToolWorkspaceCreateObjects.outputSchema.parse({ results });
  }

  /** Links and unlinks notes and their tags, collections and todo items; each operation reports its own outcome. */
  async updateRelations(raw: unknown): Promise<z.infer<typeof aiToolWorkspaceUpdateRelations.outputSchema>> {
    const { operations, returnUpdated } = aiToolWorkspaceUpdateRelations.inputSchema.parse(raw);
    await this.member();
    const actions = this.actions();
    const results = [];
    const touched = new Set<string>();
    for (const op of operations) {
      try {
        const note = this.ownId(op.fromId, ["notes"]).objectId;
        const [targetKind, linkKind] =
          op.relation === "note_to_tag" ? (["tags", "tag"] as const) : op.relation === "note_to_collection" ? (["collections", "collection"] as const) : (["todoitems", "quest"] as const);
        const target = this.ownId(op.toId, [targetKind]).objectId;
        const args = { kind: linkKind, entryId: note };
        if (linkKind === "tag") await (op.action === "link" ? actions.addTagToEntry : actions.removeTagFromEntry)({ tagId: target, entryId: note });
        else if (linkKind === "collection")
          await (op.action === "link" ? actions.addCollectionToEntry : actions.removeCollectionFromEntry)({ collectionId: target, entryId: note });
        else await (op.action === "link" ? actions.addQuestToEntry : actions.removeQuestFromEntry)({ questId: target, ...args });
        touched.add(note);
        results.push({ ...op, status: op.action === "link" ? ("linked" as const) : ("unlinked" as const) });
      } catch (err) {
        results.push({ ...op, status: "error" as const, message: err instanceof Error ? err.message : String(err) });
      }
    }
    const out: z.infer<typeof aiToolWorkspaceUpdateRelations.outputSchema> = { results };
    if (returnUpdated) {
      const notes = await Promise.all([...touched].map((id) => loadNote(id, this.worker)));
      out.updated = notes.filter((n) => !!n).map((n) => this.noteObject(n!, ["relations"]));
    }
    return aiToolWorkspaceUpdateRelations.outputSchema.parse(out);
  }

  /**
   * Messages of the user's other chats in this workspace that hold the query's words, newest chat first,
   * at most ten, each as "chat title - role: text" cut to 500 characters.
   */
  async memorySearch(raw: unknown, currentChatId: string | null): Promise<z.infer<typeof aiToolMemorySearch.outputSchema>> {
    const { query } = aiToolMemorySearch.inputSchema.parse(raw);
    const member = await this.member();
    const terms = searchTerms(query);
    const memories: { memory: string }[] = [];
    if (terms.length === 0) return memories;
    const chats = await member.$jazz.ensureLoaded({ resolve: { chats: true } });
    for (const chatId of listIds(chats.chats)) {
      if (chatId === currentChatId) continue;
      const chat = await Chat.load(chatId, { resolve: { messages: { $each: { parts: { $each: { text: true, $onError: "catch" } } } } }, loadAs: this.worker });
      if (!chat.$isLoaded || chat.deleted) continue;
      // The last message is the chat's draft, not yet said.
      for (const message of chat.messages.slice(0, -1)) {
        const text = message.parts.flatMap((p) => (p.$isLoaded && p.type === "text" && p.text.$isLoaded ? [p.text.toString()] : [])).join("\n").trim();
        const words = new Set(wordsOf(text));
        if (!text || !terms.every((t) => words.has(t))) continue;
        memories.push({ memory: `${chat.title} - ${message.role}: ${text}`.slice(0, 500) });
        if (memories.length === 10) return aiToolMemorySearch.outputSchema.parse(memories);
      }
    }
    return aiToolMemorySearch.outputSchema.parse(memories);
  }

  /** The tools as the model sees and calls them: the workspace's when asked for, the memory search in a chat that uses memory. */
  tools({ workspace = true, memory = null }: { workspace?: boolean; memory?: { currentChatId: string } | null } = {}): ChatTool[] {
    const tool = (spec: { key: string; inputSchema: z.ZodType; outputSchema: z.ZodType }, description: string, run: (input: unknown) => Promise<unknown>): ChatTool => ({
      key: spec.key,
      description,
      inputSchema: spec.inputSchema,
      outputSchema: spec.outputSchema,
      run,
    });
    return [
      ...(workspace ? this.workspaceTools(tool) : []),
      ...(memory ? [tool(aiToolMemorySearch, "Search the user's earlier chats in this workspace.", (i) => this.memorySearch(i, memory.currentChatId))] : []),
    ];
  }

  private workspaceTools(tool: (spec: { key: string; inputSchema: z.ZodType; outputSchema: z.ZodType }, description: string, run: (input: unknown) => Promise<unknown>) => ChatTool) {
    return [
      tool(aiToolWorkspaceSnapshot, "Overview of the workspace: its users, tags, collections, recent notes and todo items.", (i) => this.snapshot(i)),
      tool(aiToolWorkspaceReadBulk, "Read workspace objects by their canonical ids, with their content and relations.", (i) => this.readBulk(i)),
      tool(aiToolWorkspaceSearchAgent, "Search the workspace's notes for a query; returns a summary and the matching notes.", (i) => this.search(i)),
      tool(aiToolWorkspaceCreateObjects, "Create notes, todo items, tags and collections in the workspace.", (i) => this.createObjects(i)),
      tool(aiToolWorkspaceUpdateRelations, "Link or unlink notes to tags, collections and todo items.", (i) => this.updateRelations(i)),
    ];
  }
}

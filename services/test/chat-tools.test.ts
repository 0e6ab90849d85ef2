import { Collection, Entry, SundewWorkspace, Tag } from "@sundew/jazz-schema";
import { sdObjectId, workspaceChatActions } from "@sundew/shared-model";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { ToolAccessError, WorkspaceTools } from "../src/backend/chat-tools.ts";
import { backEndSees, personalWorkspace } from "./support/chat-workspace.ts";
import { signUpUser, startStack, type Stack, type TestUser } from "./support/stack.ts";
import { trpcClient } from "./support/trpc.ts";

describe("workspace tools of chat runs", () => {
  let stack: Stack;
  let owner: TestUser;
  let guest: TestUser;
  let wsId: string;
  let otherWsId: string;
  let tools: WorkspaceTools;
  const ids: Record<string, string> = {};
  const url = (kind: "notes" | "tags" | "collections" | "todoitems" | "users", id: string, ws = wsId) => sdObjectId(ws, kind, id);

  beforeAll(async () => {
    stack = await startStack();
    owner = await signUpUser(stack, "tools-owner@example.com");
    guest = await signUpUser(stack, "tools-guest@example.com");
    const mine = await personalWorkspace(stack, owner);
    wsId = mine.wsId;
    ids.garden = mine.actions.newNote({ text: "<h1>Garden plan</h1><p>Plant tomatoes in May</p>" }).$jazz.id;
    ids.shopping = mine.actions.newNote({ text: "<h1>Shopping</h1><p>Bread and milk</p>" }).$jazz.id;
    ids.deleted = mine.actions.newNote({ text: "<h1>Old tomatoes</h1>" }).$jazz.id;
    await mine.actions.deleteNote({ noteId: ids.deleted });
    ids.tag = mine.actions.createNewTag({ name: "outdoors" });
    ids.collection = await mine.actions.createNewCollection({ name: "Home" });
    ids.todo = await mine.actions.newTodo({ text: "<p>Buy seeds</p>" });
    await mine.actions.addTagToEntry({ tagId: ids.tag, entryId: ids.garden });
    await backEndSees(stack, owner, wsId, 2);

    const theirs = await personalWorkspace(stack, guest, "Guest space");
    otherWsId = theirs.wsId;
    ids.foreignNote = theirs.actions.newNote({ text: "<h1>Guest secret</h1>" }).$jazz.id;
    await backEndSees(stack, guest, otherWsId, 1);

    tools = await WorkspaceTools.open(stack.backend.worker.account, wsId, owner.userId);
  });
  afterAll(async () => {
    owner?.closeSync();
    guest?.closeSync();
    await stack?.stop();
  });

  it("takes a snapshot of members, tags, collections, recent notes and open todo items", async () => {
    const snapshot = await tools.snapshot({ include: {} });
    expect(snapshot.users?.map((u) => u.id)).toEqual([url("users", owner.userId)]);
    expect(snapshot.tags?.map((t) => [t.id, t.title])).toEqual([[url("tags", ids.tag), "outdoors"]]);
    expect(snapshot.collections?.map((c) => c.title)).toEqual(["Home"]);
    expect(snapshot.recentNotes?.map((n) => n.title)).toEqual(["Shopping", "Garden plan"]);
    expect(snapshot.recentTodoItems?.map((q) => [q.id, q.title])).toEqual([[url("todoitems", ids.todo), "Buy seeds"]]);
  });

  it.each([
    ["groups turned off and limits of zero leave them out", { users: false, tags: false, collections: false, recentNotes: { limit: 0 }, recentTodoItems: { limit: 0 } }, []],
    ["a limit of one keeps the newest note", { users: false, tags: false, collections: false, recentNotes: { limit: 1 }, recentTodoItems: { limit: 0 } }, ["recentNotes"]],
    ["completed todo items only", { users: false, tags: false, collections: false, recentNotes: { limit: 0 }, recentTodoItems: { status: "completed" } }, ["recentTodoItems"]],
  ])("snapshot: %s", async (_name, include, keys) => {
    const snapshot = await tools.snapshot({ include });
    expect(Object.keys(snapshot).sort()).toEqual(keys);
    if (snapshot.recentNotes) expect(snapshot.recentNotes.map((n) => n.title)).toEqual(["Shopping"]);
    if (snapshot.recentTodoItems) expect(snapshot.recentTodoItems).toEqual([]);
  });

  it.each([
    ["all words of the query", "tomatoes May", ["Garden plan"]],
    ["a question, its common words left aside", "Where are the tomatoes?", ["Garden plan"]],
    ["no note holding a word", "bicycle", []],
  ])("searches the live notes: %s", async (_name, query, titles) => {
    const found = await tools.search({ query });
    expect(found.results.map((r) => r.title)).toEqual(titles);
    if (titles.length) expect(found.results[0].id).toBe(url("notes", ids.garden));
    expect(found.summary).toBe(titles.length ? `1 matching note: ${titles[0]}` : "No matching notes");
  });

  it("reads notes and tags with their content and relations", async () => {
    const { results } = await tools.readBulk({ urlIds: [url("notes", ids.garden), url("tags", ids.tag)] });
    expect(results[0]).toMatchObject({ id: url("notes", ids.garden), title: "Garden plan", content: "# Garden plan\n\nPlant tomatoes in May" });
    expect(results[0].relations?.tags).toEqual([{ id: url("tags", ids.tag), title: "outdoors", meta: {} }]);
    expect(results[1].relations?.notes).toEqual([{ id: url("notes", ids.garden), title: "Garden plan", meta: {} }]);
    const contentOnly = await tools.readBulk({ urlIds: [url("notes", ids.shopping)], fields: ["content"] });
    expect(contentOnly.results[0].relations).toBeUndefined();
  });

  it.each([
    ["a note of another workspace named with this workspace's id", () => url("notes", ids.foreignNote)],
    ["a note of another workspace under its own id", () => url("notes", ids.foreignNote, otherWsId)],
    ["a deleted note's entry outside the notes list", () => url("notes", ids.deleted)],
    ["a bare record id", () => ids.garden],
  ])("refuses to read %s", async (_name, urlId) => {
    await expect(tools.readBulk({ urlIds: [urlId()] })).rejects.toBeInstanceOf(ToolAccessError);
  });

  it("creates notes, todo items, tags and collections the owner sees, with unsafe markup removed", async () => {
    const { results } = await tools.createObjects({
      objects: [
        { kind: "note", text: '<h1>Trip</h1><p onclick="x()">Pack <script>alert(1)</script>the <a href="javascript:x">tent</a></p>' },
        { kind: "todoitem", text: "<p>Book the ferry</p>", parentId: url("todoitems", ids.todo) },
        { kind: "tag", name: "travel", description: "<p>Journeys</p>" },
        { kind: "collection", name: "Holidays", description: "<p>Time off</p>" },
      ],
    });
    expect(results.map((r) => r.title)).toEqual(["Trip", "Book the ferry", "travel", "Holidays"]);
    await stack.backend.worker.account.$jazz.waitForAllCoValuesSync();

    const noteId = results[0].id.split("/").pop()!;
    await expect
      .poll(async () => {
        const ws = await SundewWorkspace.load(wsId, { resolve: { notes: true }, loadAs: owner.account });
        return ws.$isLoaded ? ws.notes.map((n) => n?.$jazz.id) : [];
      }, { timeout: 20_000 })
      .toContain(noteId);
    const note = await Entry.load(noteId, { resolve: { text: true }, loadAs: owner.account });
    expect(note.$isLoaded && note.text.toString()).toBe("<h1>Trip</h1><p>Pack the tent</p>");
    expect(note.$isLoaded && note.creatorClerkUserId).toBe(owner.userId);
    const tag = await Tag.load(results[2].id.split("/").pop()!, { resolve: { content: true }, loadAs: owner.account });
    expect(tag.$isLoaded && tag.content.toString()).toBe("<p>Journeys</p>");
    const collection = await Collection.load(results[3].id.split("/").pop()!, { resolve: { content: true }, loadAs: owner.account });
    expect(collection.$isLoaded && collection.content.toString()).toBe("<p>Time off</p>");
  });

  it("a tag whose identifier a live tag holds comes back as that tag, with its own name and description", async () => {
    const first = await tools.createObjects({ objects: [{ kind: "tag", name: "Camping", description: "<p>Tents</p>" }] });
    const again = await tools.createObjects({ objects: [{ kind: "tag", name: "camping", description: "<p>Other words</p>" }] });
    expect(again.results.map((r) => [r.id, r.title])).toEqual([[first.results[0].id, "Camping"]]);
    await stack.backend.worker.account.$jazz.waitForAllCoValuesSync();
    const tagId = first.results[0].id.split("/").pop()!;
    await expect
      .poll(async () => {
        const ws = await SundewWorkspace.load(wsId, { resolve: { tags: true }, loadAs: owner.account });
        return ws.$isLoaded ? ws.tags.$jazz.raw.get("tag:camping") : undefined;
      }, { timeout: 20_000 })
      .toBe(tagId);
    const tag = await Tag.load(tagId, { resolve: { content: true }, loadAs: owner.account });
    expect(tag.$isLoaded && [tag.name, tag.content.toString()]).toEqual(["Camping", "<p>Tents</p>"]);
  });

  it("refuses to create under a todo item of another workspace and creates nothing", async () => {
    const before = (await tools.snapshot({ include: { recentNotes: { limit: 50 } } })).recentNotes!.length;
    await expect(
      tools.createObjects({ objects: [{ kind: "note", text: "<p>First</p>" }, { kind: "todoitem", text: "<p>x</p>", parentId: url("todoitems", ids.todo, otherWsId) }] }),
    ).rejects.toBeInstanceOf(ToolAccessError);
    expect((await tools.snapshot({ include: { recentNotes: { limit: 50 } } })).recentNotes!.length).toBe(before);
  });

  it("links and unlinks on both ends; a failed operation is reported as an error and the others still run", async () => {
    const out = await tools.updateRelations({
      returnUpdated: true,
      operations: [
        { action: "link", relation: "note_to_collection", fromId: url("notes", ids.shopping), toId: url("collections", ids.collection) },
        { action: "link", relation: "note_to_tag", fromId: url("notes", ids.shopping), toId: url("collections", ids.collection) },
        { action: "link", relation: "note_to_todoitem", fromId: url("notes", ids.foreignNote, otherWsId), toId: url("todoitems", ids.todo) },
        { action: "unlink", relation: "note_to_tag", fromId: url("notes", ids.garden), toId: url("tags", ids.tag) },
      ],
    });
    expect(out.results.map((r) => r.status)).toEqual(["linked", "error", "error", "unlinked"]);
    expect(out.results[1].message).toMatch(/Expected tags/);
    expect(out.results[2].message).toMatch(/Not an object of this workspace/);
    expect(out.updated?.map((n) => [n.title, n.relations?.collections?.map((c) => c.title), n.relations?.tags?.length])).toEqual([
      ["Shopping", ["Home"], 0],
      ["Garden plan", [], 0],
    ]);
    await stack.backend.worker.account.$jazz.waitForAllCoValuesSync();
    await expect
      .poll(async () => {
        const c = await Collection.load(ids.collection, { resolve: { entries: true }, loadAs: owner.account });
        return c.$isLoaded ? c.entries.map((e) => e?.$jazz.id) : [];
      }, { timeout: 20_000 })
      .toEqual([ids.shopping]);
  });

  it.each([
    ["missing required fields", (t: WorkspaceTools) => t.createObjects({ objects: [{ kind: "tag", name: "x", description: "" }] })],
    ["no operations", (t: WorkspaceTools) => t.updateRelations({ operations: [] })],
    ["a snapshot without include", (t: WorkspaceTools) => t.snapshot({})],
  ])("refuses an input that breaks the contract: %s", async (_name, callTool) => {
    await expect(callTool(tools)).rejects.toThrow();
  });

  it("finds what was said in the user's other chats, never the draft or the current chat", async () => {
    const ws = await SundewWorkspace.load(wsId, { resolve: { members: { $each: { chats: true } } }, loadAs: owner.account });
    if (!ws.$isLoaded) throw new Error("workspace not loaded");
    const chats = workspaceChatActions({ workspaceId: wsId, clerkUserId: owner.userId, chats: ws.members[owner.userId]!.chats });
    const earlier = chats.createChat({ initialText: "How do I make tomato sauce?" });
    if (!earlier.messages.$isLoaded) throw new Error("chat not loaded");
    earlier.messages.$jazz.push(chats.newAiMessage(), chats.newHumanMessage({ text: "tomato sauce draft, not sent" }));
    earlier.$jazz.set("title", "Cooking");
    await owner.account.$jazz.waitForAllCoValuesSync();
    await vi.waitFor(async () => expect(await tools.memorySearch({ query: "tomato sauce" }, null)).toEqual([{ memory: "Cooking - user: How do I make tomato sauce?" }]), { timeout: 20_000 });
    expect(await tools.memorySearch({ query: "tomato sauce" }, earlier.$jazz.id)).toEqual([]);
    expect(await tools.memorySearch({ query: "bicycle" }, null)).toEqual([]);
  });

  it("refuses a user who is not a member of the workspace", async () => {
    await expect(WorkspaceTools.open(stack.backend.worker.account, wsId, guest.userId)).rejects.toBeInstanceOf(ToolAccessError);
  });

  it("refuses every call once the user has been removed from the workspace", async () => {
    const ownerClient = trpcClient(stack.backend.url, () => owner.sessionToken);
    const guestClient = trpcClient(stack.backend.url, () => guest.sessionToken);
    const shared = await ownerClient.createWorkspace.mutate({ name: "Shared tools", clerkId: owner.userId });
    await ownerClient.inviteToWorkspace.mutate({ emailAddress: guest.email, workspaceClerkId: owner.userId, workspaceId: shared });
    await guestClient.acceptInvite.mutate({ workspaceId: shared });
    const guestTools = await WorkspaceTools.open(stack.backend.worker.account, shared, guest.userId);
    expect((await guestTools.search({ query: "anything" })).results).toEqual([]);

    await ownerClient.removeUsersFromWorkspace.mutate({ workspaceClerkId: owner.userId, workspaceId: shared, usersToRemove: [{ clerkUserId: guest.userId, jazzAccountId: guest.jazzAccountId }] });
    const calls: Array<() => Promise<unknown>> = [
      () => guestTools.snapshot({ include: {} }),
      () => guestTools.search({ query: "anything" }),
      () => guestTools.readBulk({ urlIds: [] }),
      () => guestTools.createObjects({ objects: [{ kind: "note", text: "<p>sneaky</p>" }] }),
      () => guestTools.updateRelations({ operations: [{ action: "link", relation: "note_to_tag", fromId: "x", toId: "y" }] }),
      () => guestTools.memorySearch({ query: "anything" }, null),
    ];
    for (const c of calls) await expect(c()).rejects.toBeInstanceOf(ToolAccessError);
    const ws = await SundewWorkspace.load(shared, { resolve: { notes: true }, loadAs: stack.backend.worker.account });
    expect(ws.$isLoaded && ws.notes.length).toBe(0);
  });
});

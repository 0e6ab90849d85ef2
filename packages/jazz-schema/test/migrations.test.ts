import { co, Group, z } from "jazz-tools";
import { captureLogs, messageOf } from "../../utils/test/capture-logs.ts";
import {
  Attachment,
  Chat,
  ChatConfig,
  ChatMessage,
  ChatMessagePart,
  ChatMessageStepStartPart,
  ChatMessageToolUIPart,
  Collection,
  Entry,
  Quest,
  SundewAccountRoot,
  SundewWorkspace,
  SundewWorkspaceMember,
  Tag,
  type SundewAccount,
} from "../src/index.ts";
import { getPeerConnectedToTestSyncServer } from "jazz-tools/testing";
import { groupWith, otherAccount, signedInAccount, synced } from "./support.ts";

// Fixtures are written with the fields an older release stored; loading them through the
// current schemas runs the migrations.
const loose = (owner: Group) => ({ owner, validation: "loose" as const });
const richText = (owner: Group, text = "") => co.richText().create(text, owner);
const list = <T extends Parameters<typeof co.list>[0]>(item: T, owner: Group) =>
  co.list(item).create([], owner);

const logs = captureLogs();
const messages = () => logs.map(messageOf);

let me: SundewAccount;
let group: Group;
beforeEach(async () => {
  me = await signedInAccount();
  group = groupWith(me);
});

function legacyEntry(owner: Group, version: number, extra: Record<string, unknown> = {}) {
  const fields: Record<string, unknown> = {
    version,
    deleted: false,
    text: richText(owner, "<p>old</p>"),
    tags: list(Tag, owner),
    ...extra,
  };
  if (version >= 3) {
    fields.collections = list(Collection, owner);
    fields.quests = list(Quest, owner);
  }
  if (version >= 4) fields.attachments = list(Attachment, owner);
  return Entry.create(fields as never, loose(owner));
}

describe("Entry", () => {
  test.each([1, 2, 3, 4])("version %i reaches 5 with every list and an empty creator", async (version) => {
    const stored = legacyEntry(group, version);
    const entry = await Entry.load(stored.$jazz.id, {
      resolve: { collections: true, quests: true, attachments: true, text: true },
    });
    assert(entry.$isLoaded);
    expect(entry.version).toBe(5);
    expect(entry.collections.length).toBe(0);
    expect(entry.quests.length).toBe(0);
    expect(entry.attachments.length).toBe(0);
    expect(entry.creatorClerkUserId).toBe("");
    expect(entry.text.toString()).toBe("<p>old</p>");
    expect(entry.collections.$jazz.owner.$jazz.id).toBe(group.$jazz.id);
  });

  test("version 4 keeps a creator that is already recorded", async () => {
    const stored = legacyEntry(group, 4, { creatorClerkUserId: "user_keep" });
    const entry = await Entry.load(stored.$jazz.id);
    assert(entry.$isLoaded);
    expect(entry.version).toBe(5);
    expect(entry.creatorClerkUserId).toBe("user_keep");
    expect(messages()).toContain("Migrating Entry to version 5");
  });

  test("a version 3 note keeps the collections it already lists", async () => {
    const stored = legacyEntry(group, 3);
    const collection = Collection.create(
      {
        version: 1,
        tagId: "collection:c",
        deleted: false,
        name: "c",
        content: richText(group),
        keywords: [],
        entries: [],
        childCollections: [],
      },
      group,
    );
    stored.collections.$jazz.push(collection);
    const entry = await Entry.load(stored.$jazz.id, { resolve: { collections: true } });
    assert(entry.$isLoaded);
    expect(entry.collections.map((c) => c.$jazz.id)).toEqual([collection.$jazz.id]);
  });
});

describe("records with one step", () => {
  test("Tag 1 -> 2 changes nothing else", async () => {
    const stored = Tag.create(
      {
        version: 1,
        tagId: "tag:x",
        deleted: false,
        name: "X",
        content: richText(group),
        keywords: [],
        color: "#000000",
        entries: [],
      },
      group,
    );
    const tag = await Tag.load(stored.$jazz.id);
    assert(tag.$isLoaded);
    expect([tag.version, tag.name, tag.tagId]).toEqual([2, "X", "tag:x"]);
  });

  test("Quest 1 -> 2 gets an attachments list owned like the item", async () => {
    const stored = Quest.create(
      {
        version: 1,
        tagId: "quest:q",
        deleted: false,
        name: "q",
        content: richText(group),
        keywords: [],
        participantClerkUserIds: [],
        completed: false,
        entries: [],
        parentQuests: [],
        childQuests: [],
      } as never,
      loose(group),
    );
    const quest = await Quest.load(stored.$jazz.id, { resolve: { attachments: true } });
    assert(quest.$isLoaded);
    expect(quest.version).toBe(2);
    expect(quest.attachments.length).toBe(0);
    expect(quest.attachments.$jazz.owner.$jazz.id).toBe(group.$jazz.id);
  });

  test.each([1, 2])("SundewWorkspaceMember %i -> 3", async (version) => {
    const stored = SundewWorkspaceMember.create(
      {
        version,
        deleted: false,
        name: "Ann",
        clerkId: "user_1",
        profile: richText(group, "<p></p>"),
        chats: version >= 2 ? list(Chat, group) : undefined,
      } as never,
      loose(group),
    );
    const member = await SundewWorkspaceMember.load(stored.$jazz.id, { resolve: { chats: true } });
    assert(member.$isLoaded);
    expect(member.version).toBe(3);
    expect(member.jazzAccountId).toBe("");
    expect(member.chats.length).toBe(0);
  });

  test("ChatConfig 1 -> 2 gets an empty contextNoteIds", async () => {
    const stored = ChatConfig.create(
      { version: 1, useMemory: true, useWebSearch: true, useNoteSearch: false } as never,
      loose(group),
    );
    const config = await ChatConfig.load(stored.$jazz.id);
    assert(config.$isLoaded);
    expect([config.version, config.contextNoteIds, config.useWebSearch]).toEqual([2, [], true]);
  });

  test.each([
    ["higher than current", 9],
    ["not a number", "five"],
  ])("a record whose version is %s is left alone", async (_, version) => {
    const stored = Quest.create({ version, tagId: "quest:q", deleted: false, name: "q" } as never, loose(group));
    const quest = await Quest.load(stored.$jazz.id);
    assert(quest.$isLoaded);
    expect(quest.version).toBe(version);
    expect(quest.$jazz.has("attachments")).toBe(false);
  });
});

describe("Chat", () => {
  function legacyChat(version: number) {
    const fields: Record<string, unknown> = {
      version,
      deleted: false,
      title: "Old chat",
      summary: richText(group),
      messages: list(ChatMessage, group),
    };
    if (version >= 2) fields.state = "ai";
    if (version >= 3) {
      fields.config = ChatConfig.create(
        { version: 2, useMemory: false, useWebSearch: true, useNoteSearch: false, contextNoteIds: ["n"] },
        group,
      );
    }
    return Chat.create(fields as never, loose(group));
  }

  test("version 1 reaches 4 in one load with web access off", async () => {
    const chat = await Chat.load(legacyChat(1).$jazz.id, { resolve: { config: true } });
    assert(chat.$isLoaded);
    expect({
      version: chat.version,
      state: chat.state,
      cancelled: chat.cancelled,
      errorText: chat.errorText,
    }).toEqual({ version: 4, state: "human", cancelled: false, errorText: "" });
    expect({ ...chat.config.toJSON() }).toMatchObject({
      version: 2,
      useMemory: true,
      useNoteSearch: true,
      useWebSearch: false,
      contextNoteIds: [],
    });
    expect(chat.config.$jazz.owner.$jazz.id).toBe(group.$jazz.id);
  });

  test.each([2, 3])("version %i keeps what it already has", async (version) => {
    const chat = await Chat.load(legacyChat(version).$jazz.id, { resolve: { config: true } });
    assert(chat.$isLoaded);
    expect(chat.version).toBe(4);
    expect(chat.state).toBe("ai");
    expect(chat.config.useWebSearch).toBe(version === 3);
  });
});

describe("SundewAccountRoot", () => {
  test("version 1 goes straight to 3", async () => {
    const stored = SundewAccountRoot.create({ version: 1, workspaces: [] }, group);
    const root = await SundewAccountRoot.load(stored.$jazz.id);
    assert(root.$isLoaded);
    expect(root.version).toBe(3);
  });

  test.each([
    ["with", true],
    ["without", false],
  ])("version 2 %s a workspacesV2 key reaches 3 silently", async (_, withKey) => {
    const consoleError = vi.spyOn(console, "error");
    const stored = SundewAccountRoot.create({ version: 2, workspaces: [] }, group);
    if (withKey) stored.$jazz.raw.set("workspacesV2", "co_zlegacy");
    const root = await SundewAccountRoot.load(stored.$jazz.id);
    assert(root.$isLoaded);
    expect(root.version).toBe(3);
    expect(root.$jazz.raw.get("workspacesV2")).toBeUndefined();
    expect(consoleError).not.toHaveBeenCalledWith("Error migrating workspaces:", expect.anything());
    consoleError.mockRestore();
  });

  test("a fresh account gets a root with an empty workspace list it administers", async () => {
    const account = await me.$jazz.ensureLoaded({ resolve: { root: { workspaces: true } } });
    expect(account.root.version).toBe(3);
    expect(account.root.workspaces.length).toBe(0);
    expect(account.root.$jazz.owner.myRole()).toBe("admin");
    expect(account.root.workspaces.$jazz.owner.myRole()).toBe("admin");
  });
});

/** Replaces the account's link to the sync server by one that delivers what it sends `ms` later, in order. */
function slowLinkToSyncServer(account: SundewAccount, ms: number) {
  const { syncManager } = account.$jazz.localNode;
  for (const peer of Object.values(syncManager.peers)) peer.gracefulShutdown();
  const peer = getPeerConnectedToTestSyncServer();
  const push = peer.outgoing.push.bind(peer.outgoing);
  peer.outgoing.push = (message) => void setTimeout(() => push(message), ms);
  syncManager.addPeer(peer);
}

describe("SundewWorkspace", () => {
  function member(owner: Group, clerkId: string, jazzAccountId: string) {
    return SundewWorkspaceMember.create(
      {
        version: 3,
        deleted: false,
        name: clerkId,
        clerkId,
        jazzAccountId,
        profile: richText(owner),
        chats: [],
      },
      owner,
    );
  }

  function legacyWorkspace(owner: Group, version: number, members: Record<string, SundewWorkspaceMember> = {}) {
    const activityFeed = co.feed(Entry).create([], owner);
    const fields: Record<string, unknown> = {
      version,
      deleted: false,
      name: "Team",
      clerkId: "org_1",
      members: co.record(z.string(), SundewWorkspaceMember).create(members, owner),
      activityFeed,
      tags: co.record(z.string(), Tag).create({}, owner),
    };
    if (version >= 2) fields.invitatedEmails = co.list(z.string()).create(["a@b.c"], owner);
    if (version >= 3) {
      fields.collections = list(Collection, owner);
      fields.quests = list(Quest, owner);
    }
    if (version >= 4) fields.attachments = co.feed(Attachment).create([], owner);
    return { stored: SundewWorkspace.create(fields as never, loose(owner)), activityFeed };
  }

  const fullyMigrated = {
    resolve: { invitatedEmails: true, collections: true, quests: true, attachments: true, notes: true },
  } as const;

  async function waitForVersion(id: string, loadAs: SundewAccount, version: number) {
    const workspace = await SundewWorkspace.load(id, { ...fullyMigrated, loadAs });
    assert(workspace.$isLoaded);
    await vi.waitFor(() => expect(workspace.version).toBe(version));
    return workspace;
  }

  test.each([1, 2, 3, 4])("version %i with an empty feed reaches 5 with empty lists", async (version) => {
    const { stored } = legacyWorkspace(group, version);
    const workspace = await waitForVersion(stored.$jazz.id, me, 5);
    expect(workspace.notes.length).toBe(0);
    expect(workspace.collections.length).toBe(0);
    expect(workspace.quests.length).toBe(0);
    expect(workspace.invitatedEmails.length).toBe(version >= 2 ? 1 : 0);
    expect(workspace.notes.$jazz.owner.$jazz.id).toBe(group.$jazz.id);
    expect(messages()).toEqual(
      expect.arrayContaining(["Migrating Workspace to version 5", "Running data migration", "Migration done"]),
    );
  });

  test("feed notes are copied with their creators; unreadable ones are skipped", async () => {
    const other = await otherAccount();
    const shared = await groupWith(me, other);
    const { stored, activityFeed } = legacyWorkspace(shared, 4, {
      user_me: member(shared, "user_me", me.$jazz.id),
    });
    const mine = [legacyEntry(shared, 5), legacyEntry(shared, 5)];
    activityFeed.$jazz.push(...mine);
    await synced(me);

    // The other account is no member; one of its notes is out of my reach.
    const feed = await co.feed(Entry).load(activityFeed.$jazz.id, { loadAs: other });
    assert(feed.$isLoaded);
    const theirs = legacyEntry(shared, 5);
    const hidden = legacyEntry(groupWith(other), 5);
    feed.$jazz.push(theirs, hidden);
    await synced(other);

    const workspace = await waitForVersion(stored.$jazz.id, me, 5);
    const ids = workspace.notes.map((n) => n?.$jazz.id);
    expect(ids).toHaveLength(3);
    expect(ids).toEqual(expect.arrayContaining([...mine, theirs].map((n) => n.$jazz.id)));
    expect(ids.indexOf(mine[0].$jazz.id)).toBeLessThan(ids.indexOf(mine[1].$jazz.id));

    const creators = Object.fromEntries(
      [...mine, theirs].map((n) => [n.$jazz.id, n.creatorClerkUserId]),
    );
    expect(creators).toEqual({
      [mine[0].$jazz.id]: "user_me",
      [mine[1].$jazz.id]: "user_me",
      [theirs.$jazz.id]: "unknown",
    });
  });

  test("notes created during the copy stay behind the copied batch", async () => {
    const { stored, activityFeed } = legacyWorkspace(group, 4);
    const copied = legacyEntry(group, 5);
    activityFeed.$jazz.push(copied);
    const workspace = await SundewWorkspace.load(stored.$jazz.id, { resolve: { notes: true } });
    assert(workspace.$isLoaded);
    const fresh = legacyEntry(group, 5);
    workspace.notes.$jazz.unshift(fresh);
    await vi.waitFor(() => expect(workspace.version).toBe(5));
    expect(workspace.notes.map((n) => n?.$jazz.id)).toEqual([copied.$jazz.id, fresh.$jazz.id]);
  });

  test("a failed copy leaves version 4 and a later load copies the notes once", async () => {
    const other = await otherAccount();
    const shared = await groupWith(me, other);
    // A member record the other account cannot read makes its deep load fail.
    const hiddenMember = member(groupWith(me), "user_me", me.$jazz.id);
    const { stored, activityFeed } = legacyWorkspace(shared, 4, { user_me: hiddenMember });
    const note = legacyEntry(shared, 5);
    activityFeed.$jazz.push(note);
    await synced(me);

    const theirView = await SundewWorkspace.load(stored.$jazz.id, { loadAs: other });
    assert(theirView.$isLoaded);
    await vi.waitFor(() => expect(messages()).toContain("Failed to migrate notes"));
    const failure = logs.find((r) => messageOf(r) === "Failed to migrate notes");
    expect(failure?.level).toBe("error");
    expect(failure?.properties.error).toBeInstanceOf(Error);
    expect(theirView.version).toBe(4);
    await synced(other);

    const workspace = await waitForVersion(stored.$jazz.id, me, 5);
    expect(workspace.notes.map((n) => n?.$jazz.id)).toEqual([note.$jazz.id]);
    expect(note.creatorClerkUserId).toBe("user_me");
  });

  test("a feed note that becomes loadable only later is listed once, and version 5 waits for it", async () => {
    const other = await otherAccount();
    const shared = await groupWith(me, other);
    const { stored, activityFeed } = legacyWorkspace(shared, 4, { user_me: member(shared, "user_me", me.$jazz.id) });
    const early = legacyEntry(shared, 5);
    activityFeed.$jazz.push(early);
    await synced(me, other);

    // The other device writes a note while it is offline; the feed names it before it can be loaded.
    const theirGroup = await Group.load(shared.$jazz.id, { loadAs: other });
    assert(theirGroup.$isLoaded);
    const { syncManager } = other.$jazz.localNode;
    for (const peer of Object.values(syncManager.peers)) peer.gracefulShutdown();
    const late = legacyEntry(theirGroup, 5);
    activityFeed.$jazz.raw.push(late.$jazz.id);
    await synced(me);

    const workspace = await SundewWorkspace.load(stored.$jazz.id, { ...fullyMigrated, loadAs: me });
    assert(workspace.$isLoaded);
    await vi.waitFor(() => expect(workspace.notes.map((n) => n?.$jazz.id)).toEqual([early.$jazz.id]), { timeout: 15_000 });
    await new Promise((resolve) => setTimeout(resolve, 1000));
    expect(workspace.version).toBe(4);

    syncManager.addPeer(getPeerConnectedToTestSyncServer());
    await vi.waitFor(() => expect(workspace.version).toBe(5), { timeout: 20_000 });
    expect(workspace.notes.map((n) => n?.$jazz.id)).toEqual([late.$jazz.id, early.$jazz.id]);
  }, 40_000);

  test("a note two earlier copies both listed is listed once after the next copy", async () => {
    const { stored, activityFeed } = legacyWorkspace(group, 4);
    const twice = legacyEntry(group, 5);
    const created = legacyEntry(group, 5);
    activityFeed.$jazz.push(twice);
    stored.$jazz.set("notes" as never, co.list(Entry).create([twice, created, twice], group) as never);
    const workspace = await waitForVersion(stored.$jazz.id, me, 5);
    expect(workspace.notes.map((n) => n?.$jazz.id)).toEqual([twice.$jazz.id, created.$jazz.id]);
  });

  test("two copies running at once list every note once", async () => {
    const other = await otherAccount();
    const shared = await groupWith(me, other);
    const { stored, activityFeed } = legacyWorkspace(shared, 4, { user_me: member(shared, "user_me", me.$jazz.id) });
    const notes = [legacyEntry(shared, 5), legacyEntry(shared, 5), legacyEntry(shared, 5)];
    activityFeed.$jazz.push(...notes);
    await synced(me);

    // The page and the back end's worker load the workspace at the same moment, each
    // over a link slow enough that neither sees the other's copy before making its own.
    slowLinkToSyncServer(me, 300);
    slowLinkToSyncServer(other, 300);
    const [mine, theirs] = await Promise.all([
      SundewWorkspace.load(stored.$jazz.id, { ...fullyMigrated, loadAs: me }),
      SundewWorkspace.load(stored.$jazz.id, { ...fullyMigrated, loadAs: other }),
    ]);
    assert(mine.$isLoaded && theirs.$isLoaded);
    await vi.waitFor(() => expect([mine.version, theirs.version]).toEqual([5, 5]), { timeout: 20_000 });
    await synced(me, other);
    const expected = notes.map((n) => n.$jazz.id).sort();
    await vi.waitFor(() => {
      expect(mine.notes.map((n) => n?.$jazz.id).sort()).toEqual(expected);
      expect(theirs.notes.map((n) => n?.$jazz.id).sort()).toEqual(expected);
    });
  });
});

describe("message parts", () => {
  function toolPart(owner: Group, fields: Record<string, unknown>) {
    return ChatMessageToolUIPart.create(
      {
        type: "tool",
        typeName: "web_search",
        toolCallId: "call_1",
        errorText: "",
        providerExecuted: false,
        ...fields,
      } as never,
      loose(owner),
    );
  }

  test("a tool part without state becomes an error part and converts nothing", async () => {
    const stored = toolPart(group, { text: richText(group), input: { q: 1 }, output: { r: 2 } });
    const part = await ChatMessageToolUIPart.load(stored.$jazz.id);
    assert(part.$isLoaded);
    expect({
      state: part.state,
      input: part.input,
      output: part.output,
      errorText: part.errorText,
    }).toEqual({ state: "output-error", input: null, output: null, errorText: "Tool call data not available" });
    expect(part.$jazz.has("inputV2")).toBe(false);
    expect(part.$jazz.has("outputV2")).toBe(false);
  });

  test("legacy input moves into inputV2 as JSON text; a later first load changes nothing", async () => {
    const input = { query: "jazz", kind: "web" };
    const stored = toolPart(group, { state: "input-available", input, output: null });
    const part = await ChatMessageToolUIPart.load(stored.$jazz.id);
    assert(part.$isLoaded);
    expect(part.$jazz.has("text")).toBe(true);
    await vi.waitFor(() => expect(part.input).toBeNull());
    const loaded = await part.$jazz.ensureLoaded({ resolve: { inputV2: true, outputV2: true } });
    expect(loaded.inputV2?.toString()).toBe(JSON.stringify(input));
    expect(loaded.outputV2?.toString()).toBe("");
    await synced(me);

    const other = await otherAccount();
    group.addMember(other, "writer");
    await synced(me);
    const again = await ChatMessageToolUIPart.load(stored.$jazz.id, {
      resolve: { inputV2: true, text: true },
      loadAs: other,
    });
    assert(again.$isLoaded);
    expect(again.inputV2?.$jazz.id).toBe(loaded.inputV2?.$jazz.id);
    expect(again.text.$jazz.id).toBe(part.text.$jazz.id);
    expect(again.inputV2?.toString()).toBe(JSON.stringify(input));
  });

  test("a stored inputV2 that cannot be loaded keeps its value and the legacy input", async () => {
    const other = await otherAccount();
    const shared = await groupWith(me, other);
    const privateText = co.plainText().create('{"kept":true}', groupWith(me));
    const stored = toolPart(shared, {
      state: "output-available",
      text: richText(shared),
      input: { q: "legacy" },
      output: { answer: 42 },
      inputV2: privateText,
    });
    await synced(me);

    const theirs = await ChatMessageToolUIPart.load(stored.$jazz.id, { loadAs: other });
    assert(theirs.$isLoaded);
    await vi.waitFor(() => expect(theirs.output).toBeNull());
    expect(theirs.input).toEqual({ q: "legacy" });
    await synced(other);

    const mine = await ChatMessageToolUIPart.load(stored.$jazz.id, { resolve: { inputV2: true, outputV2: true } });
    assert(mine.$isLoaded);
    await vi.waitFor(() => expect(mine.outputV2?.toString()).toBe('{"answer":42}'));
    expect(mine.inputV2?.$jazz.id).toBe(privateText.$jazz.id);
    // My own load can read the text, so it now moves the legacy input too.
    await vi.waitFor(() => expect(mine.input).toBeNull());
    expect(privateText.toString()).toBe('{"q":"legacy"}');
  });

  test.each([
    ["without text gets an empty one", false],
    ["with a stored text keeps it", true],
  ])("a step-start part %s", async (_, withText) => {
    const text = richText(group, "");
    const stored = ChatMessageStepStartPart.create(
      (withText ? { type: "step-start", text } : { type: "step-start" }) as never,
      loose(group),
    );
    const part = await ChatMessageStepStartPart.load(stored.$jazz.id, { resolve: { text: true } });
    assert(part.$isLoaded);
    expect(part.text.toString()).toBe("");
    if (withText) expect(part.text.$jazz.id).toBe(text.$jazz.id);
  });

  test("a message's parts load as the kind their type names", async () => {
    const parts = co.list(ChatMessagePart).create(
      [
        { type: "text", text: richText(group, "hi"), state: "done" },
        { type: "step-start", text: richText(group) },
        { type: "reasoning", text: richText(group, "why"), state: "streaming" },
      ],
      group,
    );
    const loaded = await co.list(ChatMessagePart).load(parts.$jazz.id, { resolve: { $each: { text: true } } });
    assert(loaded.$isLoaded);
    expect(loaded.map((p) => [p.type, p.text.toString()])).toEqual([
      ["text", "hi"],
      ["step-start", ""],
      ["reasoning", "why"],
    ]);
  });
});

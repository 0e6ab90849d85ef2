import { co, Group } from "jazz-tools";
import { Attachment, Collection, Entry, Quest, SdFile, SdImage, Tag, type SundewAccount } from "@sundew/jazz-schema";
import { captureLogs, messageOf } from "../../utils/test/capture-logs.ts";
import {
  DEFAULT_COLORS,
  getRandomDefaultColor,
  liveRecords,
  RelationRemovalError,
  type WorkspaceActions,
  type WorkspaceWithLists,
} from "../src/index.ts";
import { actionsFor, createWorkspace, ids, otherAccount, signedInAccount, synced } from "./support.ts";

vi.mock("jazz-tools/media", async () => {
  const { co } = await import("jazz-tools");
  return {
    // The server build needs sharp; a small image value stands in for the resized one.
    createImage: vi.fn(async (file: Blob, options: { owner: Group; progressive: boolean }) => {
      const original = await co.fileStream().createFromBlob(file, { owner: options.owner });
      return co
        .image()
        .create({ original, originalSize: [1, 1], progressive: options.progressive }, options.owner);
    }),
  };
});

const logs = captureLogs();
const messages = () => logs.map(messageOf);

const USER = "user_me";
let me: SundewAccount;
let workspace: WorkspaceWithLists;
let actions: WorkspaceActions;

beforeEach(async () => {
  me = await signedInAccount();
  const created = await createWorkspace(me);
  ({ workspace, actions } = await actionsFor(created.$jazz.id, me, USER));
});

const loadNote = (id: string) =>
  Entry.load(id, { resolve: { text: true, tags: true, collections: true, quests: true, attachments: true } });

async function loaded<T extends { $isLoaded: boolean }>(value: Promise<T>): Promise<T & { $isLoaded: true }> {
  const record = await value;
  assert(record.$isLoaded, "record did not load");
  return record as T & { $isLoaded: true };
}

describe("creating records", () => {
  test("newNote without text: empty document, front of notes, in my feed stream, me as creator", async () => {
    const older = actions.newNote({ text: "<p>older</p>" });
    const note = actions.newNote();
    expect({
      version: note.version,
      deleted: note.deleted,
      creator: note.creatorClerkUserId,
    }).toEqual({ version: 5, deleted: false, creator: USER });
    const full = await loaded(loadNote(note.$jazz.id));
    expect(full.text.toString()).toBe("<p></p>");
    expect([full.tags.length, full.collections.length, full.quests.length, full.attachments.length]).toEqual([
      0, 0, 0, 0,
    ]);
    expect(ids(workspace.notes)).toEqual([note.$jazz.id, older.$jazz.id]);
    const myStream = [...(workspace.activityFeed.perAccount[me.$jazz.id]?.all ?? [])];
    expect(myStream.map((entry) => entry.value?.$jazz.id)).toEqual([older.$jazz.id, note.$jazz.id]);
    expect(note.$jazz.owner.$jazz.id).toBe(workspace.$jazz.owner.$jazz.id);
  });

  test("createNewTag: identifier from the name, default colour, empty texts, in the tag map", async () => {
    const id = actions.createNewTag({ name: "Foo Bar" });
    const tag = await loaded(Tag.load(id, { resolve: { content: true, keywords: true, entries: true } }));
    expect({ version: tag.version, tagId: tag.tagId, name: tag.name, deleted: tag.deleted }).toEqual({
      version: 2,
      tagId: "tag:foo_bar",
      name: "Foo Bar",
      deleted: false,
    });
    expect(DEFAULT_COLORS).toContain(tag.color);
    expect([tag.content.toString(), tag.keywords.length, tag.entries.length]).toEqual(["", 0, 0]);
    expect(workspace.tags.$jazz.raw.get("tag:foo_bar")).toBe(id);
  });

  test("renaming a tag, collection or todo item keeps its identifier", async () => {
    const tag = await loaded(Tag.load(actions.createNewTag({ name: "Old" })));
    const collection = await loaded(Collection.load(await actions.createNewCollection({ name: "Old" })));
    const quest = await loaded(Quest.load(await actions.newTodo({ text: "<p>Old</p>" })));
    tag.$jazz.set("name", "New name");
    collection.$jazz.set("name", "New name");
    quest.$jazz.set("name", "New name");
    expect([tag.tagId, collection.tagId, quest.tagId]).toEqual(["tag:old", "collection:old", "quest:old"]);
  });

  test.each([
    ["", "tag:_"],
    ["2024 Goals", "tag:_goals"],
  ])("createNewTag of %j gives %s", (name, tagId) => {
    const id = actions.createNewTag({ name, color: "#000" });
    expect(workspace.tags.$jazz.raw.get(tagId)).toBe(id);
  });

  test.each([
    [0, "#9F7AEA"],
    [0.999, "#68D391"],
    [0.5, "#38A169"],
    [1, "#9F7AEA"],
  ])("getRandomDefaultColor with random %f gives %s", (random, color) => {
    expect(getRandomDefaultColor(() => random)).toBe(color);
  });

  test("a name whose identifier a live tag holds gives that tag; it keeps its key, name and notes", async () => {
    const first = actions.createNewTag({ name: "foo-bar", color: "#000" });
    const note = actions.newNote();
    await actions.addTagToEntry({ tagId: first, entryId: note.$jazz.id });
    const second = actions.createNewTag({ name: "Foo Bar" });
    expect(second).toBe(first);
    expect(workspace.tags.$jazz.raw.get("tag:foo_bar")).toBe(first);
    const firstTag = await loaded(Tag.load(first));
    expect([firstTag.name, firstTag.color, firstTag.deleted]).toEqual(["foo-bar", "#000", false]);
    expect(ids((await loaded(loadNote(note.$jazz.id))).tags)).toEqual([first]);
  });

  test.each([
    ["deleted", async (id: string) => actions.deleteTag({ tagId: id })],
    // A key another device left pointing at a tag it deleted.
    ["marked deleted with its key left in the map", async (id: string) => (await loaded(Tag.load(id))).$jazz.set("deleted", true)],
  ])("a name whose identifier belonged to a tag since %s gives a new tag under the key", async (_case, remove) => {
    const first = actions.createNewTag({ name: "foo-bar" });
    await remove(first);
    const second = actions.createNewTag({ name: "Foo Bar" });
    expect(second).not.toBe(first);
    expect(workspace.tags.$jazz.raw.get("tag:foo_bar")).toBe(second);
    expect((await loaded(Tag.load(second))).name).toBe("Foo Bar");
  });

  test("a live tag another account created under the identifier is found before it is loaded here", async () => {
    const other = await otherAccount();
    workspace.$jazz.owner.addMember(other, "writer");
    await synced(me);
    const theirs = await actionsFor(workspace.$jazz.id, other, "user_other");
    const their = theirs.actions.createNewTag({ name: "Trips" });
    await synced(other);
    await vi.waitFor(() => expect(workspace.tags.$jazz.raw.get("tag:trips")).toBe(their));
    expect(actions.createNewTag({ name: "trips" })).toBe(their);
    expect(workspace.tags.$jazz.raw.get("tag:trips")).toBe(their);
  });

  test("newTodo: named by its title, me as participant, at the end of the todo items", async () => {
    const earlier = await actions.newTodo({ text: "<p>First</p>" });
    const id = await actions.newTodo({ text: "<p>Buy milk</p>" });
    const quest = await loaded(
      Quest.load(id, { resolve: { participantClerkUserIds: true, attachments: true, content: true } }),
    );
    expect({ name: quest.name, tagId: quest.tagId, completed: quest.completed, version: quest.version }).toEqual({
      name: "Buy milk",
      tagId: "quest:buy_milk",
      completed: false,
      version: 2,
    });
    expect([...quest.participantClerkUserIds]).toEqual([USER]);
    expect(quest.content.toString()).toBe("<p>Buy milk</p>");
    expect(ids(workspace.quests)).toEqual([earlier, id]);
  });

  test("newQuest takes the given content, attachments and participants", async () => {
    const content = co.richText().create("<h1>Plan</h1><p>text</p>", workspace.$jazz.owner);
    const given = co.list(Attachment).create([], workspace.$jazz.owner);
    const id = await actions.newQuest({ content, attachments: given, participantClerkUserIds: ["user_a", "user_b"] });
    const quest = await loaded(Quest.load(id, { resolve: { participantClerkUserIds: true } }));
    expect(quest.name).toBe("Plan");
    expect([...quest.participantClerkUserIds]).toEqual(["user_a", "user_b"]);
    expect(quest.content?.$jazz.id).toBe(content.$jazz.id);
    expect(quest.attachments?.$jazz.id).toBe(given.$jazz.id);
  });

  test("newQuest with a parent links both ends; with an unloadable parent it still returns the id", async () => {
    const parent = await actions.newTodo({ text: "<p>Parent</p>" });
    const child = await actions.newTodo({ text: "<p>Child</p>", parentQuestId: parent });
    const parentQuest = await loaded(Quest.load(parent, { resolve: { childQuests: true } }));
    const childQuest = await loaded(Quest.load(child, { resolve: { parentQuests: true } }));
    expect(ids(parentQuest.childQuests)).toEqual([child]);
    expect(ids(childQuest.parentQuests)).toEqual([parent]);

    const hidden = Quest.create(
      {
        version: 2,
        tagId: "quest:x",
        deleted: false,
        name: "x",
        content: "",
        keywords: [],
        participantClerkUserIds: [],
        completed: false,
        entries: [],
        parentQuests: [],
        childQuests: [],
        attachments: [],
      },
      Group.create({ owner: await otherAccount() }),
    );
    const orphan = await actions.newTodo({ text: "<p>Orphan</p>", parentQuestId: hidden.$jazz.id });
    expect(ids(workspace.quests)).toContain(orphan);
    expect(messages()).toContain("Quest or child quest not found");
  });

  test("createNewCollection nests under its parent and lists both in the workspace", async () => {
    const parent = await actions.createNewCollection({ name: "Work" });
    const child = await actions.createNewCollection({ name: "Work Projects", parentCollectionId: parent });
    const childCollection = await loaded(Collection.load(child, { resolve: { content: true } }));
    expect({
      tagId: childCollection.tagId,
      version: childCollection.version,
      content: childCollection.content.toString(),
      parent: childCollection.parentCollection?.$jazz.id,
    }).toEqual({ tagId: "collection:work_projects", version: 1, content: "<p></p>", parent });
    const parentCollection = await loaded(Collection.load(parent, { resolve: { childCollections: true } }));
    expect(parentCollection.$jazz.has("parentCollection")).toBe(false);
    expect(ids(parentCollection.childCollections)).toEqual([child]);
    expect(ids(workspace.collections)).toEqual([parent, child]);
  });

  test("createNewCollection with an unloadable parent throws and creates nothing", async () => {
    const elsewhere = await createWorkspace(await otherAccount());
    await expect(
      actions.createNewCollection({ name: "x", parentCollectionId: elsewhere.$jazz.id }),
    ).rejects.toThrow("Parent collection not found");
    expect(workspace.collections.length).toBe(0);
    expect(logs.filter((r) => r.level === "error")).toEqual([]);
  });
});

type LinkCase = {
  kind: string;
  create: (a: WorkspaceActions) => Promise<string> | string;
  add: (a: WorkspaceActions, id: string, entryId: string) => Promise<void>;
  remove: (a: WorkspaceActions, id: string, entryId: string) => Promise<void>;
  noteList: "tags" | "collections" | "quests";
  load: (id: string) => Promise<{ $isLoaded: boolean; entries?: unknown }>;
};

const LINKS: LinkCase[] = [
  {
    kind: "tag",
    create: (a) => a.createNewTag({ name: "t" }),
    add: (a, tagId, entryId) => a.addTagToEntry({ tagId, entryId }),
    remove: (a, tagId, entryId) => a.removeTagFromEntry({ tagId, entryId }),
    noteList: "tags",
    load: (id) => Tag.load(id, { resolve: { entries: true } }),
  },
  {
    kind: "collection",
    create: (a) => a.createNewCollection({ name: "c" }),
    add: (a, collectionId, entryId) => a.addCollectionToEntry({ collectionId, entryId }),
    remove: (a, collectionId, entryId) => a.removeCollectionFromEntry({ collectionId, entryId }),
    noteList: "collections",
    load: (id) => Collection.load(id, { resolve: { entries: true } }),
  },
  {
    kind: "quest",
    create: (a) => a.newTodo({ text: "<p>q</p>" }),
    add: (a, questId, entryId) => a.addQuestToEntry({ questId, entryId }),
    remove: (a, questId, entryId) => a.removeQuestFromEntry({ questId, entryId }),
    noteList: "quests",
    load: (id) => Quest.load(id, { resolve: { entries: true } }),
  },
];

describe.each(LINKS)("linking a note and a $kind", ({ kind, create, add, remove, noteList, load }) => {
  async function ends(id: string, entryId: string) {
    const note = await loaded(loadNote(entryId));
    const record = (await load(id)) as { $isLoaded: true; entries: readonly { $jazz: { id: string } }[] };
    return { onNote: ids(note[noteList]), onRecord: ids(record.entries) };
  }

  test("is stored on both ends, adding twice changes nothing, removing removes both", async () => {
    const id = await create(actions);
    const note = actions.newNote();
    await add(actions, id, note.$jazz.id);
    await add(actions, id, note.$jazz.id);
    expect(await ends(id, note.$jazz.id)).toEqual({ onNote: [id], onRecord: [note.$jazz.id] });
    expect(messages()).toContain(`Entry already exists on ${kind}`);

    await remove(actions, id, note.$jazz.id);
    expect(await ends(id, note.$jazz.id)).toEqual({ onNote: [], onRecord: [] });
  });


  test("an unknown record or note is reported with the fixed messages", async () => {
    const id = await create(actions);
    const note = actions.newNote();
    const missing = Group.create({ owner: await otherAccount() }).$jazz.id;
    await expect(add(actions, missing, note.$jazz.id)).rejects.toThrow(`Could not find ${kind}`);
    expect(messages()).toContain(`Could not find ${kind} for adding to entry`);
    await expect(remove(actions, id, missing)).rejects.toThrow("Could not find entry");
    expect(messages()).toContain(`Could not find entry for ${kind} removal`);
  });
});

test("removing a tag takes out the duplicates that concurrent adds left on both ends", async () => {
  const id = actions.createNewTag({ name: "t" });
  const note = await loaded(Entry.load(actions.newNote().$jazz.id, { resolve: { tags: true } }));
  const tag = await loaded(Tag.load(id, { resolve: { entries: true } }));
  // Two programs linking the same pair at once each append an item on both ends.
  note.tags.$jazz.push(tag, tag);
  tag.entries.$jazz.push(note, note);
  await actions.removeTagFromEntry({ tagId: id, entryId: note.$jazz.id });
  expect([ids(note.tags), ids(tag.entries)]).toEqual([[], []]);
});

describe("soft deletion", () => {
  test("deleteNote empties the note, takes it out of notes and unlinks every relation", async () => {
    const note = actions.newNote({ text: "<p>secret</p>" });
    const tag = actions.createNewTag({ name: "t" });
    const collection = await actions.createNewCollection({ name: "c" });
    const quest = await actions.newTodo({ text: "<p>q</p>" });
    const upload = actions.uploadFile({ cb: () => {} });
    const attachment = await upload(new File(["x"], "a.txt", { type: "text/plain" }));
    await actions.addTagToEntry({ tagId: tag, entryId: note.$jazz.id });
    await actions.addCollectionToEntry({ collectionId: collection, entryId: note.$jazz.id });
    await actions.addQuestToEntry({ questId: quest, entryId: note.$jazz.id });
    await actions.addAttachmentToEntry({ entryId: note.$jazz.id, attachmentId: attachment });

    await actions.deleteNote({ noteId: note.$jazz.id });
    const full = await loaded(loadNote(note.$jazz.id));
    expect({ deleted: full.deleted, text: full.text.toString() }).toEqual({ deleted: true, text: "<p></p>" });
    expect([ids(full.tags), ids(full.collections), ids(full.quests), ids(full.attachments)]).toEqual([[], [], [], []]);
    expect(ids(workspace.notes)).toEqual([]);
    for (const { load } of LINKS) {
      for (const id of [tag, collection, quest]) {
        const record = (await load(id)) as { $isLoaded: boolean; entries: readonly unknown[] };
        if (record.$isLoaded) expect(ids(record.entries as never)).toEqual([]);
      }
    }
    // Feeds are append-only: the note and the attachment stay there.
    const stream = [...(workspace.activityFeed.perAccount[me.$jazz.id]?.all ?? [])];
    expect(stream.map((e) => e.value?.$jazz.id)).toEqual([note.$jazz.id]);
  });

  test("deleteNote with an attachment that cannot load still deletes and unlinks it", async () => {
    const note = actions.newNote();
    const tag = actions.createNewTag({ name: "t" });
    await actions.addTagToEntry({ tagId: tag, entryId: note.$jazz.id });
    const other = await otherAccount();
    const unreachable = SdFile.create(
      {
        version: 1,
        kind: "file",
        fileName: "x",
        fileContentType: "",
        content: co.fileStream().create({ owner: Group.create({ owner: other }) }),
      },
      Group.create({ owner: other }),
    );
    const full = await loaded(loadNote(note.$jazz.id));
    full.attachments.$jazz.push(unreachable);

    await actions.deleteNote({ noteId: note.$jazz.id });
    const after = await loaded(loadNote(note.$jazz.id));
    expect(after.deleted).toBe(true);
    expect(ids(after.attachments)).toEqual([]);
    expect(ids(after.tags)).toEqual([]);
    expect(messages()).not.toContain("Note not found for deletion");
    expect(messages()).toContain("Note attachment not available");
  });

  test("deleteNote of an unknown note throws and changes nothing", async () => {
    const kept = actions.newNote();
    const missing = Group.create({ owner: await otherAccount() }).$jazz.id;
    await expect(actions.deleteNote({ noteId: missing })).rejects.toThrow("Note not found for deletion");
    expect(ids(workspace.notes)).toEqual([kept.$jazz.id]);
  });

  test("a delete whose relation removal fails says the record was deleted and what failed", async () => {
    const note = actions.newNote();
    const tag = actions.createNewTag({ name: "kept" });
    await actions.addTagToEntry({ tagId: tag, entryId: note.$jazz.id });
    const full = await loaded(loadNote(note.$jazz.id));
    // A listed tag that this account cannot load.
    const foreign = Tag.create(
      {
        version: 2,
        tagId: "tag:foreign",
        deleted: false,
        name: "foreign",
        content: "",
        keywords: [],
        color: "#000",
        entries: [],
      },
      Group.create({ owner: await otherAccount() }),
    );
    full.tags.$jazz.push(foreign);

    const failure = await actions.deleteNote({ noteId: note.$jazz.id }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(RelationRemovalError);
    expect((failure as Error).message).toBe(
      "The note was deleted, but 1 of 2 relations could not be removed: Could not find tag",
    );
    const after = await loaded(loadNote(note.$jazz.id));
    expect(after.deleted).toBe(true);
    expect(ids(after.tags)).toEqual([foreign.$jazz.id]);
    const keptTag = await loaded(Tag.load(tag, { resolve: { entries: true } }));
    expect(ids(keptTag.entries)).toEqual([]);
  });

  type DeletedWithEntries = { $isLoaded: boolean; deleted: boolean; entries: ListOfRecords };
  type ListOfRecords = readonly ({ $jazz: { id: string } } | null)[] & { $jazz: { push(note: never): void } };
  const DELETES: [
    string,
    (a: WorkspaceActions) => Promise<string> | string,
    (a: WorkspaceActions, id: string, entryId: string) => Promise<void>,
    (a: WorkspaceActions, id: string) => Promise<void>,
    (id: string) => Promise<unknown>,
  ][] = [
    [
      "tag",
      (a) => a.createNewTag({ name: "t" }),
      (a, tagId, entryId) => a.addTagToEntry({ tagId, entryId }),
      (a, tagId) => a.deleteTag({ tagId }),
      (id) => Tag.load(id, { resolve: { entries: true } }),
    ],
    [
      "collection",
      (a) => a.createNewCollection({ name: "c" }),
      (a, collectionId, entryId) => a.addCollectionToEntry({ collectionId, entryId }),
      (a, collectionId) => a.deleteCollection({ collectionId }),
      (id) => Collection.load(id, { resolve: { entries: true } }),
    ],
    [
      "todo item",
      (a) => a.newTodo({ text: "<p>q</p>" }),
      (a, questId, entryId) => a.addQuestToEntry({ questId, entryId }),
      (a, questId) => a.deleteQuest({ questId }),
      (id) => Quest.load(id, { resolve: { entries: true } }),
    ],
  ];

  test.each(DELETES)(
    "deleting a %s whose note cannot be loaded reports the delete and the failed removal",
    async (kind, create, link, remove, load) => {
      const id = await create(actions);
      const reachable = actions.newNote();
      await link(actions, id, reachable.$jazz.id);
      // The record also lists a note that this account cannot read.
      const foreign = Entry.create(
        {
          version: 5,
          deleted: false,
          text: "",
          tags: [],
          collections: [],
          quests: [],
          attachments: [],
          creatorClerkUserId: "",
        },
        Group.create({ owner: await otherAccount() }),
      );
      const record = (await load(id)) as DeletedWithEntries;
      record.entries.$jazz.push(foreign as never);

      const failure = await remove(actions, id).catch((e: unknown) => e);
      expect(failure).toBeInstanceOf(RelationRemovalError);
      expect((failure as Error).message).toBe(
        `The ${kind} was deleted, but 1 of 2 relations could not be removed: Could not find entry`,
      );
      const after = (await load(id)) as DeletedWithEntries;
      expect(after.deleted).toBe(true);
      expect(ids(after.entries)).toEqual([foreign.$jazz.id]);
      const note = await loaded(loadNote(reachable.$jazz.id));
      expect([note.tags.length, note.collections.length, note.quests.length]).toEqual([0, 0, 0]);
    },
  );

  test("deleteTag empties the tag, frees its key and unlinks its notes", async () => {
    const id = actions.createNewTag({ name: "Gone" });
    const tag = await loaded(Tag.load(id, { resolve: { keywords: true } }));
    tag.keywords.$jazz.push("alias");
    const notes = [actions.newNote(), actions.newNote()];
    for (const n of notes) await actions.addTagToEntry({ tagId: id, entryId: n.$jazz.id });

    await actions.deleteTag({ tagId: id });
    const after = await loaded(Tag.load(id, { resolve: { content: true, keywords: true, entries: true } }));
    expect({
      deleted: after.deleted,
      name: after.name,
      content: after.content.toString(),
      keywords: [...after.keywords],
      tagId: after.tagId,
    }).toEqual({ deleted: true, name: "", content: "<p></p>", keywords: [], tagId: "tag:gone" });
    expect(workspace.tags.$jazz.has("tag:gone")).toBe(false);
    expect(ids(after.entries)).toEqual([]);
    for (const n of notes) expect(ids((await loaded(loadNote(n.$jazz.id))).tags)).toEqual([]);
  });

  test("deleteTag of a replaced tag leaves the key of the newer tag in place", async () => {
    const older = actions.createNewTag({ name: "foo-bar" });
    // Marked deleted elsewhere with its key left behind, so a new tag takes the key.
    (await loaded(Tag.load(older))).$jazz.set("deleted", true);
    const newer = actions.createNewTag({ name: "Foo Bar" });
    expect(newer).not.toBe(older);
    await actions.deleteTag({ tagId: older });
    expect(workspace.tags.$jazz.raw.get("tag:foo_bar")).toBe(newer);
    expect((await loaded(Tag.load(older))).deleted).toBe(true);
  });

  test("deleteCollection detaches children and parent, unlinks notes and leaves the list", async () => {
    const top = await actions.createNewCollection({ name: "top" });
    const middle = await actions.createNewCollection({ name: "middle", parentCollectionId: top });
    const leaf = await actions.createNewCollection({ name: "leaf", parentCollectionId: middle });
    const note = actions.newNote();
    await actions.addCollectionToEntry({ collectionId: middle, entryId: note.$jazz.id });

    await actions.deleteCollection({ collectionId: middle });
    const after = await loaded(Collection.load(middle, { resolve: { content: true, keywords: true, entries: true } }));
    expect([after.deleted, after.name, after.content.toString(), after.keywords.length]).toEqual([
      true,
      "",
      "<p></p>",
      0,
    ]);
    expect(ids(after.entries)).toEqual([]);
    expect(ids(workspace.collections)).toEqual([top, leaf]);
    const leafAfter = await loaded(Collection.load(leaf));
    expect(leafAfter.$jazz.has("parentCollection")).toBe(false);
    const topAfter = await loaded(Collection.load(top, { resolve: { childCollections: true } }));
    expect(ids(topAfter.childCollections)).toEqual([]);
    expect(ids((await loaded(loadNote(note.$jazz.id))).collections)).toEqual([]);
  });

  test("deleteQuest empties the item and unlinks notes, children and parents", async () => {
    const parent = await actions.newTodo({ text: "<p>parent</p>" });
    const id = await actions.newTodo({ text: "<p>middle</p>", parentQuestId: parent });
    const child = await actions.newTodo({ text: "<p>child</p>", parentQuestId: id });
    const note = actions.newNote();
    await actions.addQuestToEntry({ questId: id, entryId: note.$jazz.id });
    const upload = actions.uploadFile({ cb: () => {} });
    const attachment = await upload(new File(["x"], "a.pdf", { type: "application/pdf" }));
    const quest = await loaded(Quest.load(id, { resolve: { attachments: true, keywords: true } }));
    quest.attachments.$jazz.push((await loaded(SdFile.load(attachment))) as never);
    quest.keywords.$jazz.push("k");

    await actions.deleteQuest({ questId: id });
    const after = await loaded(
      Quest.load(id, {
        resolve: {
          content: true,
          keywords: true,
          participantClerkUserIds: true,
          attachments: true,
          entries: true,
          childQuests: true,
          parentQuests: true,
        },
      }),
    );
    expect({
      deleted: after.deleted,
      name: after.name,
      content: after.content.toString(),
      keywords: after.keywords.length,
      participants: after.participantClerkUserIds.length,
      attachments: after.attachments.length,
      entries: after.entries.length,
      children: after.childQuests.length,
      parents: after.parentQuests.length,
    }).toEqual({
      deleted: true,
      name: "",
      content: "<p></p>",
      keywords: 0,
      participants: 0,
      attachments: 0,
      entries: 0,
      children: 0,
      parents: 0,
    });
    expect(ids(workspace.quests)).toEqual([parent, child]);
    const childAfter = await loaded(Quest.load(child, { resolve: { parentQuests: true } }));
    expect(childAfter.deleted).toBe(false);
    expect(ids(childAfter.parentQuests)).toEqual([]);
    const parentAfter = await loaded(Quest.load(parent, { resolve: { childQuests: true } }));
    expect(ids(parentAfter.childQuests)).toEqual([]);
  });

  test("readers skip deleted records wherever they still reach one", async () => {
    const kept = actions.newNote();
    const gone = actions.newNote();
    await actions.deleteNote({ noteId: gone.$jazz.id });
    const stream = [...(workspace.activityFeed.perAccount[me.$jazz.id]?.all ?? [])].map((e) => e.value);
    expect(liveRecords(stream).map((n) => n.$jazz.id)).toEqual([kept.$jazz.id]);
  });
});

describe("attachments", () => {
  test("uploadFile with a PNG makes an SdImage and never reports progress", async () => {
    const onProgress = vi.fn();
    const received: unknown[] = [];
    const upload = actions.uploadFile({ cb: (a) => received.push(a) });
    const id = await upload(new File([new Uint8Array([137, 80, 78, 71])], "p.png", { type: "image/png" }), onProgress);
    const image = await loaded(SdImage.load(id));
    expect({ kind: image.kind, fileName: image.fileName, type: image.fileContentType, version: image.version }).toEqual(
      { kind: "image", fileName: "p.png", type: "image/png", version: 1 },
    );
    const { createImage } = await import("jazz-tools/media");
    expect(createImage).toHaveBeenCalledWith(expect.any(File), expect.objectContaining({ progressive: true, placeholder: "blur" }));
    expect(onProgress).not.toHaveBeenCalled();
    expect(received.map((a) => (a as { $jazz: { id: string } }).$jazz.id)).toEqual([id]);
    expect([...workspace.attachments.perAccount[me.$jazz.id].all].map((e) => e.value?.$jazz.id)).toEqual([id]);
  });

  test("uploadFile with a PDF makes an SdFile holding the bytes", async () => {
    const upload = actions.uploadFile({ cb: () => {} });
    const id = await upload(new File(["%PDF-1.4"], "doc.pdf", { type: "application/pdf" }), () => {});
    const file = await loaded(SdFile.load(id, { resolve: { content: true } }));
    expect([file.kind, file.fileName, file.fileContentType]).toEqual(["file", "doc.pdf", "application/pdf"]);
    const blob = file.content.toBlob();
    expect(await blob?.text()).toBe("%PDF-1.4");
  });

  test("adding an attachment twice lists it once; removing keeps it in the workspace feed", async () => {
    const note = actions.newNote();
    const id = await actions.uploadFile({ cb: () => {} })(new File(["a"], "a.txt", { type: "" }));
    const stored = await loaded(SdFile.load(id));
    expect([stored.kind, stored.fileContentType]).toEqual(["file", ""]);
    await actions.addAttachmentToEntry({ entryId: note.$jazz.id, attachmentId: id });
    await actions.addAttachmentToEntry({ entryId: note.$jazz.id, attachmentId: id });
    expect(ids((await loaded(loadNote(note.$jazz.id))).attachments)).toEqual([id]);
    await actions.removeAttachmentFromEntry({ entryId: note.$jazz.id, attachmentId: id });
    expect(ids((await loaded(loadNote(note.$jazz.id))).attachments)).toEqual([]);
    expect([...workspace.attachments.perAccount[me.$jazz.id].all].map((e) => e.value?.$jazz.id)).toEqual([id]);
  });

  test("adding an unknown attachment is refused", async () => {
    const note = actions.newNote();
    const missing = Group.create({ owner: await otherAccount() }).$jazz.id;
    await expect(actions.addAttachmentToEntry({ entryId: note.$jazz.id, attachmentId: missing })).rejects.toThrow(
      "Could not find attachment to add",
    );
  });
});

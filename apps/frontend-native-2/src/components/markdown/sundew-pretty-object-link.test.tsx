import { RECORD_VERSIONS, SundewWorkspaceMember, Chat } from "@sundew/jazz-schema";
import { sdObjectId } from "@sundew/shared-model";
import { screen, waitFor } from "@testing-library/react";
import { co } from "jazz-tools";
import { createTestWorkspace, renderInWorkspace, type TestWorkspace } from "@/test-support/workspace";
import { SundewPrettyObjectLink } from "./sundew-object-link.tsx";

// Each case starts a sync server and accounts; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

let test: TestWorkspace;
beforeEach(async () => {
  test = await createTestWorkspace();
});

const addressOf = (kind: Parameters<typeof sdObjectId>[1], id: string) => sdObjectId(test.workspace.$jazz.id, kind, id);

async function show(href: string): Promise<() => string | null> {
  await renderInWorkspace(test, <div data-testid="holder"><SundewPrettyObjectLink href={href} /></div>);
  return () => screen.getByTestId("holder").querySelector("a")?.textContent ?? null;
}

/** Waits for the link to show `label`. */
async function expectLabel(href: string, label: string) {
  const shown = await show(href);
  await waitFor(() => expect(shown()).toBe(label));
}

/** Nothing is shown, also once the records had time to load. */
async function expectNothing(href: string) {
  const shown = await show(href);
  await new Promise((resolve) => setTimeout(resolve, 300));
  expect(shown()).toBeNull();
}

function addMember(clerkId: string, name: string) {
  const owner = test.workspace.$jazz.owner;
  const member = SundewWorkspaceMember.create(
    {
      version: RECORD_VERSIONS.SundewWorkspaceMember,
      deleted: false,
      name,
      clerkId,
      jazzAccountId: "",
      profile: co.richText().create("<p></p>", owner),
      chats: co.list(Chat).create([], owner),
    },
    owner,
  );
  const { members } = test.workspace;
  if (!members.$isLoaded) throw new Error("The members did not load");
  members.$jazz.set(clerkId, member);
}

describe("SundewPrettyObjectLink", () => {
  it("a note is labelled by its title", async () => {
    const noteId = test.actions.newNote({ text: "<h1>Trip plan</h1><p>pack</p>" }).$jazz.id;
    await expectLabel(addressOf("notes", noteId), "Trip plan");
  });

  it.each([
    ["a tag", async () => addressOf("tags", test.actions.createNewTag({ name: "Travel" })), "Travel"],
    ["a collection", async () => addressOf("collections", await test.actions.createNewCollection({ name: "Archive" })), "Archive"],
    ["a todo item", async () => addressOf("todoitems", await test.actions.newTodo({ text: "<p>Call the bank</p>" })), "Call the bank"],
  ])("%s is labelled by its live name", async (_case, create, name) => {
    await expectLabel(await create(), name);
  });

  it.each([
    ["a deleted note", async () => {
      const noteId = test.actions.newNote({ text: "<h1>Old</h1>" }).$jazz.id;
      await test.actions.deleteNote({ noteId });
      return addressOf("notes", noteId);
    }, "<Note>"],
    ["an empty note", async () => addressOf("notes", test.actions.newNote({ text: "" }).$jazz.id), "<Note>"],
    ["a note of only an image", async () => addressOf("notes", test.actions.newNote({ text: "<p></p>" }).$jazz.id), "<Note>"],
    ["a deleted tag", async () => {
      const tagId = test.actions.createNewTag({ name: "Gone" });
      await test.actions.deleteTag({ tagId });
      return addressOf("tags", tagId);
    }, "<unnamed>"],
    ["a deleted collection", async () => {
      const collectionId = await test.actions.createNewCollection({ name: "Gone" });
      await test.actions.deleteCollection({ collectionId });
      return addressOf("collections", collectionId);
    }, "<unnamed>"],
    ["a deleted todo item", async () => {
      const questId = await test.actions.newTodo({ text: "<p>Gone</p>" });
      await test.actions.deleteQuest({ questId });
      return addressOf("todoitems", questId);
    }, "<unnamed>"],
  ])("%s still shows a link, labelled %s, so it can be seen and selected", async (_case, create, label) => {
    await expectLabel(await create(), label);
  });

  it.each([
    ["note", "notes", "<Note>"],
    ["tag", "tags", "<unnamed>"],
    ["collection", "collections", "<unnamed>"],
    ["todo item", "todoitems", "<unnamed>"],
  ] as const)("a %s that is still loading says so, then shows its fallback once it cannot be found", async (_case, kind, label) => {
    const shown = await show(addressOf(kind, "co_zNoSuchRecordAnywhere"));
    expect(shown()).toBe("Loading...");
    await waitFor(() => expect(shown()).toBe(label), { timeout: 15_000 });
  });

  it.each([
    ["a named member", "user_ann", "Ann", "Ann"],
    ["a member without a name", "user_nameless", "", "<unnamed>"],
  ])("%s of the workspace", async (_case, clerkId, name, label) => {
    addMember(clerkId, name);
    await expectLabel(addressOf("users", clerkId), label);
  });

  it("a member missing from the workspace shows <unnamed>", async () => {
    await expectLabel(addressOf("users", "user_nobody"), "<unnamed>");
  });

  it("an address that is not canonical renders nothing", async () => {
    await expectNothing("https://example.com/ws/x/notes/y");
  });
});

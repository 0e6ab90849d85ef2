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

  it("a deleted note shows nothing", async () => {
    const noteId = test.actions.newNote({ text: "<h1>Old</h1>" }).$jazz.id;
    await test.actions.deleteNote({ noteId });
    await expectNothing(addressOf("notes", noteId));
  });

  it("a deleted tag shows nothing", async () => {
    const tagId = test.actions.createNewTag({ name: "Gone" });
    await test.actions.deleteTag({ tagId });
    await expectNothing(addressOf("tags", tagId));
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

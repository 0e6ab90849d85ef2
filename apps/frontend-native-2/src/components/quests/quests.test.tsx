import { Entry, Quest, SundewWorkspace } from "@sundew/jazz-schema";
import type { Editor } from "@tiptap/core";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { Button } from "@/components/ui/button";
import { controlsInsideControls } from "@/test-support/nested-controls";
import { createNote, createTestWorkspace, renderInWorkspace, type TestWorkspace } from "@/test-support/workspace";
import { EntryQuestList, EntryQuestSelector } from "@/components/relations/entry-quests";
import { NotesQuestsContainer } from "./notes-quests-container.tsx";
import { QuestDetailsDialog } from "./quest-details-dialog.tsx";
import { paragraphOf } from "@/components/relations/quest-selector";

vi.mock("@/state/workspace-actions", async () => (await import("@/test-support/workspace")).workspaceActionsModule);

let t: TestWorkspace;

beforeEach(async () => {
  t = await createTestWorkspace();
});

async function quests() {
  const workspace = await SundewWorkspace.load(t.workspace.$jazz.id, {
    resolve: { quests: { $each: { content: true, parentQuests: true, childQuests: true } } },
  });
  assert(workspace.$isLoaded);
  return workspace.quests.map((quest) => ({
    id: quest.$jazz.id,
    name: quest.name,
    tagId: quest.tagId,
    content: quest.content.toString(),
    parents: quest.parentQuests.map((parent) => parent?.$jazz.id),
    children: quest.childQuests.map((child) => child?.$jazz.id),
  }));
}

const recordCount = () => [...t.me.$jazz.localNode.allCoValues()].length;

/** The editor of the open new-item box (the last one when several are open). */
function pendingEditor(): Editor {
  const boxes = [...document.querySelectorAll(".ProseMirror")].filter((element) =>
    element.closest("[class*=pb-4]"),
  );
  const element = boxes.at(-1) as (Element & { editor?: Editor }) | undefined;
  if (!element?.editor) throw new Error("no new-item editor is open");
  return element.editor;
}

async function typeNewItem(text: string) {
  await waitFor(() => pendingEditor());
  act(() => {
    pendingEditor().commands.insertContent(text);
  });
}

const pressInEditor = (init: KeyboardEventInit) =>
  act(() => {
    fireEvent.keyDown(pendingEditor().view.dom, init);
  });
const ctrlEnter = () => pressInEditor({ key: "Enter", code: "Enter", ctrlKey: true });

const rowNames = () => screen.queryAllByRole("textbox", { name: "Name" }).map((field) => (field as HTMLInputElement).value);

describe("new todo items", () => {
  test("«Buy milk. Then eggs» and Ctrl+Enter create «Buy milk», close the editor and list it as open", async () => {
    await renderInWorkspace(t, <NotesQuestsContainer />);
    expect(await screen.findByText("No Todos yet")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "New Todo Item" }));
    await typeNewItem("Buy milk. Then eggs");
    await ctrlEnter();

    await waitFor(async () =>
      expect(await quests()).toEqual([
        {
          id: expect.any(String),
          name: "Buy milk",
          tagId: "quest:buy_milk",
          content: "<p>Buy milk. Then eggs</p>",
          parents: [],
          children: [],
        },
      ]),
    );
    await waitFor(() => expect(rowNames()).toEqual(["Buy milk"]));
    expect(screen.getByRole("button", { name: "New Todo Item" })).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Create" })).toBeNull();
  });

  test("creating from an empty editor makes «<Note>» with the identifier «quest:_note_»", async () => {
    await renderInWorkspace(t, <NotesQuestsContainer />);
    fireEvent.click(await screen.findByRole("button", { name: "New Todo Item" }));
    await waitFor(() => pendingEditor());
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(async () => expect((await quests()).map(({ name, tagId }) => [name, tagId])).toEqual([["<Note>", "quest:_note_"]]));
  });

  test.each([
    ["Escape", () => pressInEditor({ key: "Escape", code: "Escape" })],
    ["the header's Cancel", () => fireEvent.click(screen.getByRole("button", { name: "Cancel" }))],
  ])("%s closes the editor and stores nothing", async (_case, close) => {
    await renderInWorkspace(t, <NotesQuestsContainer />);
    fireEvent.click(await screen.findByRole("button", { name: "New Todo Item" }));
    await waitFor(() => pendingEditor());
    const before = recordCount();
    await typeNewItem("Never mind");
    await close();
    await waitFor(() => expect(screen.getByRole("button", { name: "New Todo Item" })).toBeTruthy());
    expect(recordCount()).toBe(before);
    expect(await quests()).toEqual([]);
    // Reopened, the editor is empty again.
    fireEvent.click(screen.getByRole("button", { name: "New Todo Item" }));
    await waitFor(() => expect(pendingEditor().getText()).toBe(""));
  });

  test("a failed creation shows «Failed to create Todo Item» and keeps the text", async () => {
    vi.spyOn(t.actions, "newQuest").mockRejectedValue(new Error("offline"));
    await renderInWorkspace(t, <NotesQuestsContainer />);
    fireEvent.click(await screen.findByRole("button", { name: "New Todo Item" }));
    await typeNewItem("Keep me");
    await ctrlEnter();
    expect(await screen.findByText("Failed to create Todo Item")).toBeTruthy();
    expect(pendingEditor().getText()).toBe("Keep me");
  });
});

describe("completing and nesting", () => {
  test("ticking the only open item hides it behind «Show Completed (1)» and strikes it through on badges", async () => {
    const questId = await t.actions.newTodo({ text: "<p>Call Anna</p>" });
    const note = createNote(t.actions, "<p>Calls</p>");
    await t.actions.addQuestToEntry({ questId, entryId: note });
    await renderInWorkspace(
      t,
      <>
        <NotesQuestsContainer />
        <div data-testid="badges">
          <EntryQuestList entryId={note} />
        </div>
      </>,
    );
    await waitFor(() => expect(rowNames()).toEqual(["Call Anna"]));
    const rowCheckbox = within(screen.getAllByTestId("quest-row")[0]!).getByRole("checkbox");
    fireEvent.click(rowCheckbox);

    await waitFor(() => expect(rowNames()).toEqual([]));
    const show = screen.getByRole("button", { name: "Show Completed (1)" });
    const badgeName = within(screen.getByTestId("badges")).getByText("Call Anna");
    expect(badgeName.className).toContain("line-through");
    const quest = await Quest.load(questId);
    assert(quest.$isLoaded);
    expect(quest.completed).toBe(true);

    fireEvent.click(show);
    expect(screen.getByRole("button", { name: "Hide Completed (1)" })).toBeTruthy();
    expect(rowNames()).toEqual(["Call Anna"]);
    expect(screen.getByRole("textbox", { name: "Name" }).className).toContain("line-through");
  });

  test("the badge's checkbox completes the item without opening its dialog", async () => {
    const questId = await t.actions.newTodo({ text: "<p>Pay rent</p>" });
    const note = createNote(t.actions, "<p>Money</p>");
    await t.actions.addQuestToEntry({ questId, entryId: note });
    const route = await renderInWorkspace(t, <EntryQuestList entryId={note} />);
    const checkbox = await screen.findByRole("checkbox", { name: "Completed: Pay rent" });
    // The checkbox stands beside the name's button, not inside it.
    expect(controlsInsideControls(checkbox.closest<HTMLElement>("[data-object-badge]")!)).toEqual([]);
    expect(screen.getByRole("button", { name: "Pay rent" })).toBeTruthy();
    fireEvent.click(checkbox);
    await waitFor(async () => {
      const quest = await Quest.load(questId);
      expect(quest.$isLoaded && quest.completed).toBe(true);
    });
    expect(route.search()).toEqual({});
    fireEvent.click(screen.getByRole("button", { name: "Pay rent" }));
    await waitFor(() => expect(route.search()).toEqual({ questId }));
  });

  test("a sub-item made in an expanded row is linked on both ends and listed under «Sub Items» only", async () => {
    const parentId = await t.actions.newTodo({ text: "<p>Move house</p>" });
    await renderInWorkspace(t, <NotesQuestsContainer />);
    await waitFor(() => expect(rowNames()).toEqual(["Move house"]));
    fireEvent.click(screen.getAllByTestId("quest-row")[0]!);
    expect(await screen.findByText("No Sub Items")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "New Sub Item" }));
    await typeNewItem("Book a van");
    await ctrlEnter();

    await waitFor(async () => expect((await quests()).map((quest) => quest.name)).toEqual(["Move house", "Book a van"]));
    const [parent, child] = await quests();
    expect(parent!.children).toEqual([child!.id]);
    expect(child!.parents).toEqual([parentId]);
    await waitFor(() => expect(rowNames()).toEqual(["Move house", "Book a van"]));
    expect(screen.queryByText("No Sub Items")).toBeNull();
    expect(screen.getByRole("button", { name: "New Sub Item" })).toBeTruthy();
  });

  test.each([
    ["its chevron button", (name: string) => fireEvent.click(screen.getByRole("button", { name: `Show the content of ${name}` }))],
    ["a click on the row", () => fireEvent.click(screen.getAllByTestId("quest-row")[0]!)],
  ])("a row expands and collapses once per press of %s, which says whether it is expanded", async (_case, press) => {
    await t.actions.newTodo({ text: "<p>Move house</p>" });
    await renderInWorkspace(t, <NotesQuestsContainer />);
    await waitFor(() => expect(rowNames()).toEqual(["Move house"]));
    const chevron = screen.getByRole("button", { name: "Show the content of Move house" });
    expect(chevron.getAttribute("aria-expanded")).toBe("false");
    press("Move house");
    expect(await screen.findByText("No Sub Items")).toBeTruthy();
    expect(chevron.getAttribute("aria-expanded")).toBe("true");
    press("Move house");
    await waitFor(() => expect(screen.queryByText("No Sub Items")).toBeNull());
    expect(chevron.getAttribute("aria-expanded")).toBe("false");
  });

  test("renaming in the row leaves the content; the content view edits the content, not the name", async () => {
    const questId = await t.actions.newTodo({ text: "<p>Water plants</p>" });
    await renderInWorkspace(t, <NotesQuestsContainer />);
    await waitFor(() => expect(rowNames()).toEqual(["Water plants"]));
    fireEvent.change(screen.getByRole("textbox", { name: "Name" }), { target: { value: "Plants" } });
    const load = async () => {
      const quest = await Quest.load(questId, { resolve: { content: true } });
      assert(quest.$isLoaded);
      return [quest.name, quest.content.toString()];
    };
    expect(await load()).toEqual(["Plants", "<p>Water plants</p>"]);

    fireEvent.click(screen.getAllByTestId("quest-row")[0]!);
    await waitFor(() => expect(document.querySelector(".ProseMirror")).not.toBeNull());
    const editor = (document.querySelector(".ProseMirror") as Element & { editor: Editor }).editor;
    act(() => {
      editor.commands.insertContentAt(editor.state.doc.content.size - 1, " daily");
    });
    await waitFor(async () => expect(await load()).toEqual(["Plants", "<p>Water plants daily</p>"]));
  });
});

describe("the todo-item dialog", () => {
  test("shows the content view; deleting an item with sub-items makes them top-level", async () => {
    const parentId = await t.actions.newTodo({ text: "<p>Trip</p>" });
    await t.actions.newTodo({ text: "<p>Tickets</p>", parentQuestId: parentId });
    const route = await renderInWorkspace(
      t,
      <>
        <NotesQuestsContainer />
        <QuestDetailsDialog />
      </>,
      { search: `?questId=${parentId}&menu=mounted` },
    );
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Todo Item details")).toBeTruthy();
    expect(await within(dialog).findByText("Notes (0)")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Danger zone" }));
    fireEvent.click(await within(dialog).findByRole("button", { name: "Delete Todo Item" }));
    const confirmation = await screen.findByRole("alertdialog");
    expect(confirmation.textContent).toContain("This will permanently delete the Todo Item Trip");
    fireEvent.click(within(confirmation).getByRole("button", { name: "Continue" }));

    await waitFor(() => expect(route.search()).toEqual({ menu: "mounted" }));
    await waitFor(() => expect(rowNames()).toEqual(["Tickets"]));
    expect((await quests()).map(({ name, parents }) => [name, parents])).toEqual([["Tickets", []]]);
  });

  test("«New note» makes an empty note linked to the item, opens it and closes the dialog", async () => {
    const questId = await t.actions.newTodo({ text: "<p>Plan</p>" });
    const route = await renderInWorkspace(t, <QuestDetailsDialog />, { search: `?questId=${questId}&focus=chat` });
    fireEvent.click(await screen.findByRole("button", { name: "New note" }));
    await waitFor(() => expect(route.search()).toEqual({ focus: "chat" }));
    const entryId = route.path().split("/").at(-1)!;
    const note = await Entry.load(entryId, { resolve: { text: true, quests: true } });
    assert(note.$isLoaded);
    expect(note.text.toString()).toBe("<p></p>");
    expect(note.quests.map((quest) => quest?.$jazz.id)).toEqual([questId]);
  });

  test("«Select note» links a note and lists it; choosing it again unlinks it", async () => {
    const questId = await t.actions.newTodo({ text: "<p>Plan</p>" });
    createNote(t.actions, "<p>Budget</p>");
    await renderInWorkspace(t, <QuestDetailsDialog />, { search: `?questId=${questId}` });
    fireEvent.click(await screen.findByRole("button", { name: "Select note" }));
    fireEvent.click(await screen.findByRole("option", { name: /Budget/ }));
    expect(await screen.findByText("Notes (1)")).toBeTruthy();
    expect(screen.getByRole("link", { name: /Budget/ })).toBeTruthy();
    fireEvent.click(screen.getByRole("option", { name: /Budget/ }));
    expect(await screen.findByText("Notes (0)")).toBeTruthy();
  });
});

describe("the todo-item picker under a note", () => {
  function Picker({ entryId }: { entryId: string }) {
    return (
      <EntryQuestSelector entryId={entryId}>
        <Button>Add to Todo Item</Button>
      </EntryQuestSelector>
    );
  }
  const openPicker = async () => {
    fireEvent.click(await screen.findByRole("button", { name: "Add to Todo Item" }));
    return screen.findByPlaceholderText("Search or create Todo Item...");
  };

  test.each([
    ["a, b", "<p>a, b</p>"],
    ["x < y & y > z", "<p>x &lt; y &amp; y &gt; z</p>"],
    ["<b>bold</b>", "<p>&lt;b&gt;bold&lt;/b&gt;</p>"],
  ])("paragraphOf(%j) holds the text literally", (text, html) => {
    expect(paragraphOf(text)).toBe(html);
  });

  test("creating from a text with markup characters stores it literally and links the note", async () => {
    const note = createNote(t.actions, "<p>Maths</p>");
    await renderInWorkspace(t, <Picker entryId={note} />);
    const input = await openPicker();
    fireEvent.change(input, { target: { value: "check <b> tags" } });
    fireEvent.click(screen.getByRole("button", { name: 'Create Todo Item "check <b> tags"' }));
    await waitFor(async () => expect((await quests()).map((q) => q.content)).toEqual(["<p>check &lt;b&gt; tags</p>"]));
    const [quest] = await quests();
    expect(quest!.name).toBe("check <b> tags");
    await waitFor(async () => {
      const loaded = await Entry.load(note, { resolve: { quests: true } });
      expect(loaded.$isLoaded && loaded.quests.map((q) => q?.$jazz.id)).toEqual([quest!.id]);
    });
    expect(input).toHaveProperty("value", "");
  });

  test("a failed creation shows «Failed to create Todo item» and clears the search", async () => {
    const note = createNote(t.actions, "<p>Maths</p>");
    vi.spyOn(t.actions, "newQuest").mockRejectedValue(new Error("offline"));
    await renderInWorkspace(t, <Picker entryId={note} />);
    const input = await openPicker();
    fireEvent.change(input, { target: { value: "Later" } });
    fireEvent.click(screen.getByRole("button", { name: 'Create Todo Item "Later"' }));
    expect(await screen.findByText("Failed to create Todo item")).toBeTruthy();
    expect(input).toHaveProperty("value", "");
  });

  test("lists sub-items and completed items, the completed one struck through", async () => {
    const parent = await t.actions.newTodo({ text: "<p>Parent</p>" });
    const child = await t.actions.newTodo({ text: "<p>Child</p>", parentQuestId: parent });
    const loaded = await Quest.load(child);
    assert(loaded.$isLoaded);
    loaded.$jazz.set("completed", true);
    const note = createNote(t.actions, "<p>Maths</p>");
    await renderInWorkspace(t, <Picker entryId={note} />);
    await openPicker();
    await waitFor(() => expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Parent", "Child"]));
    expect(within(screen.getAllByRole("option")[1]!).getByText("Child").className).toContain("line-through");
  });
});

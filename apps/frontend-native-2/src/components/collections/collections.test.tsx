import { Collection, Entry, SundewWorkspace } from "@sundew/jazz-schema";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { Button } from "@/components/ui/button";
import { createNote, createTestWorkspace, renderInWorkspace, type TestWorkspace } from "@/test-support/workspace";
import { CollectionDetailsDialog } from "./collection-details-dialog.tsx";
import { EntryCollectionList, EntryCollectionSelector } from "@/components/relations/entry-collections";
import { NotesCollectionsContainer } from "./notes-collections-container.tsx";

vi.mock("@/state/workspace-actions", async () => (await import("@/test-support/workspace")).workspaceActionsModule);

let t: TestWorkspace;

beforeEach(async () => {
  t = await createTestWorkspace();
});

async function collections() {
  const workspace = await SundewWorkspace.load(t.workspace.$jazz.id, { resolve: { collections: { $each: true } } });
  assert(workspace.$isLoaded);
  return workspace.collections.map((c) => ({ name: c.name, tagId: c.tagId, id: c.$jazz.id }));
}

async function noteCollectionNames(entryId: string) {
  const note = await Entry.load(entryId, { resolve: { collections: { $each: true } } });
  assert(note.$isLoaded);
  return note.collections.map((c) => c.name);
}

/** The tree's top-level node labels. */
const treeLabels = () =>
  [...document.querySelectorAll('button[aria-label^="Details of "]')].map((b) => b.getAttribute("aria-label")!.slice(11));

const expand = async (name: string) => {
  const trigger = (await screen.findAllByRole("button")).find(
    (b) => b.getAttribute("aria-expanded") !== null && b.textContent === name,
  );
  fireEvent.click(trigger!);
};

describe("the Collections tab", () => {
  test("without collections: the heading, the + button and «No collections yet»", async () => {
    await renderInWorkspace(t, <NotesCollectionsContainer />);
    expect(await screen.findByText("No collections yet")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Collections" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "New Collection" })).toBeTruthy();
  });

  test("«Create collection» with an empty field makes a nameless top-level collection «collection:_»", async () => {
    await renderInWorkspace(t, <NotesCollectionsContainer />);
    fireEvent.click(await screen.findByRole("button", { name: "New Collection" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Create a new collection.")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Create collection" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect((await collections()).map(({ name, tagId }) => ({ name, tagId }))).toEqual([
      { name: "", tagId: "collection:_" },
    ]);
    await waitFor(() => expect(treeLabels()).toEqual([""]));
  });

  test("the field keeps its text through Cancel; two collections of one name are both listed", async () => {
    await t.actions.createNewCollection({ name: "Reading" });
    await renderInWorkspace(t, <NotesCollectionsContainer />);
    fireEvent.click(await screen.findByRole("button", { name: "New Collection" }));
    fireEvent.change(screen.getByPlaceholderText("New collection"), { target: { value: "Reading" } });
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fireEvent.click(screen.getByRole("button", { name: "New Collection" }));
    expect(await screen.findByPlaceholderText("New collection")).toHaveProperty("value", "Reading");
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Create collection" }));
    await waitFor(() => expect(treeLabels()).toEqual(["Reading", "Reading"]));
  });

  test("a collection's notes are listed oldest link first; an empty note shows «Loading...»", async () => {
    const id = await t.actions.createNewCollection({ name: "Trip" });
    const first = createNote(t.actions, "<p>First note</p>");
    const second = createNote(t.actions, "<p>Second note</p>");
    const empty = createNote(t.actions, "<p></p>");
    for (const entryId of [first, second, empty]) await t.actions.addCollectionToEntry({ collectionId: id, entryId });
    await renderInWorkspace(t, <NotesCollectionsContainer />, { entryId: second });
    await expand("Trip");
    const rows = await screen.findAllByRole("link");
    expect(rows.map((row) => row.textContent)).toEqual(["First note", "Second note", "Loading..."]);
    // The open note's row is highlighted.
    expect(rows.map((row) => row.className.includes("bg-primary/20"))).toEqual([false, true, false]);
  });

  test("an expanded collection without notes or children says it is empty", async () => {
    await t.actions.createNewCollection({ name: "Empty" });
    await renderInWorkspace(t, <NotesCollectionsContainer />);
    await expand("Empty");
    expect(await screen.findByText("This collection is empty.")).toBeTruthy();
  });

  test("a note row opens the note with the focus on it, keeping other parameters", async () => {
    const id = await t.actions.createNewCollection({ name: "Trip" });
    const note = createNote(t.actions, "<p>Packing</p>");
    await t.actions.addCollectionToEntry({ collectionId: id, entryId: note });
    const route = await renderInWorkspace(t, <NotesCollectionsContainer />, { search: "?menu=mounted" });
    await expand("Trip");
    fireEvent.click(await screen.findByRole("link", { name: /Packing/ }));
    await waitFor(() => expect(route.path()).toBe(`/app/${t.workspace.$jazz.id}/${note}`));
    expect(route.search()).toEqual({ menu: "mounted", focus: "note" });
  });

  test("«Add note» on a note already in the collection removes it, on both ends", async () => {
    const id = await t.actions.createNewCollection({ name: "Trip" });
    const note = createNote(t.actions, "<p>Packing</p>");
    await t.actions.addCollectionToEntry({ collectionId: id, entryId: note });
    await renderInWorkspace(
      t,
      <>
        <NotesCollectionsContainer />
        <div data-testid="badges">
          <EntryCollectionList entryId={note} />
        </div>
      </>,
    );
    await waitFor(() => expect(within(screen.getByTestId("badges")).getByText("Trip")).toBeTruthy());
    await expand("Trip");
    fireEvent.click(await screen.findByRole("button", { name: "Add note" }));
    await screen.findByPlaceholderText("Search notes...");
    const option = await screen.findByRole("option", { name: /Packing/ });
    expect(within(option).getByLabelText("Selected")).toBeTruthy();
    fireEvent.click(option);
    await waitFor(async () => expect(await noteCollectionNames(note)).toEqual([]));
    await waitFor(() => expect(within(screen.getByTestId("badges")).queryByText("Trip")).toBeNull());
    fireEvent.click(screen.getByRole("option", { name: /Packing/ }));
    await waitFor(async () => expect(await noteCollectionNames(note)).toEqual(["Trip"]));
  });

  test("deleting a collection with children makes the children top-level", async () => {
    const parent = await t.actions.createNewCollection({ name: "Parent" });
    await t.actions.createNewCollection({ name: "Child", parentCollectionId: parent });
    await renderInWorkspace(t, <NotesCollectionsContainer />);
    await waitFor(() => expect(treeLabels()).toEqual(["Parent"]));
    await expand("Parent");
    await waitFor(() => expect(treeLabels()).toEqual(["Parent", "Child"]));
    await act(() => t.actions.deleteCollection({ collectionId: parent }));
    await waitFor(() => expect(treeLabels()).toEqual(["Child"]));
  });
});

describe("the collection picker under a note", () => {
  function Picker({ entryId }: { entryId: string }) {
    return (
      <EntryCollectionSelector entryId={entryId}>
        <Button>Add to Collection</Button>
      </EntryCollectionSelector>
    );
  }
  const openPicker = async () => {
    fireEvent.click(await screen.findByRole("button", { name: "Add to Collection" }));
    return screen.findByPlaceholderText("Search or create collections...");
  };

  test("«Reading list» with nothing matching creates the collection and links the note", async () => {
    const note = createNote(t.actions, "<p>Book</p>");
    await renderInWorkspace(t, <Picker entryId={note} />);
    const input = await openPicker();
    fireEvent.change(input, { target: { value: "Reading list" } });
    fireEvent.click(screen.getByRole("button", { name: 'Create collection "Reading list"' }));
    await waitFor(async () => expect(await noteCollectionNames(note)).toEqual(["Reading list"]));
    expect((await collections()).map((c) => c.tagId)).toEqual(["collection:reading_list"]);
    expect(input).toHaveProperty("value", "");
  });

  test("a failed creation shows «Failed to create collection» and clears the search", async () => {
    const note = createNote(t.actions, "<p>Book</p>");
    vi.spyOn(t.actions, "createNewCollection").mockRejectedValue(new Error("offline"));
    await renderInWorkspace(t, <Picker entryId={note} />);
    const input = await openPicker();
    fireEvent.change(input, { target: { value: "Later" } });
    fireEvent.click(screen.getByRole("button", { name: 'Create collection "Later"' }));
    expect(await screen.findByText("Failed to create collection")).toBeTruthy();
    expect(screen.getByText("Error")).toBeTruthy();
    expect(input).toHaveProperty("value", "");
    expect(await noteCollectionNames(note)).toEqual([]);
  });

  test("lists nested collections too and marks the linked ones", async () => {
    const parent = await t.actions.createNewCollection({ name: "Parent" });
    const child = await t.actions.createNewCollection({ name: "Child", parentCollectionId: parent });
    const note = createNote(t.actions, "<p>Book</p>");
    await t.actions.addCollectionToEntry({ collectionId: child, entryId: note });
    await renderInWorkspace(t, <Picker entryId={note} />);
    await openPicker();
    await waitFor(() => expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["Parent", "Child"]));
    expect(screen.getAllByRole("option").map((o) => within(o).queryByLabelText("Selected") !== null)).toEqual([
      false,
      true,
    ]);
  });
});

describe("the collection dialog", () => {
  test("lists the notes newest first, and the tree oldest first", async () => {
    const id = await t.actions.createNewCollection({ name: "Trip" });
    const first = createNote(t.actions, "<p>First note</p>");
    const second = createNote(t.actions, "<p>Second note</p>");
    await t.actions.addCollectionToEntry({ collectionId: id, entryId: first });
    await t.actions.addCollectionToEntry({ collectionId: id, entryId: second });
    await renderInWorkspace(
      t,
      <>
        <NotesCollectionsContainer />
        <CollectionDetailsDialog />
      </>,
    );
    await expand("Trip");
    const treeRows = await screen.findAllByRole("link");
    expect(treeRows.map((row) => row.textContent)).toEqual(["First note", "Second note"]);

    fireEvent.click(screen.getByRole("button", { name: "Details of Trip" }));
    const dialog = await screen.findByRole("dialog");
    expect(await within(dialog).findByText("Notes in collection (2)")).toBeTruthy();
    expect(within(dialog).getByText("Collection details")).toBeTruthy();
    expect(within(dialog).getAllByRole("link").map((card) => card.textContent)).toEqual([
      expect.stringContaining("Second note"),
      expect.stringContaining("First note"),
    ]);
  });

  test("deleting closes the dialog and takes the collection out of the tree", async () => {
    const id = await t.actions.createNewCollection({ name: "Old" });
    const route = await renderInWorkspace(
      t,
      <>
        <NotesCollectionsContainer />
        <CollectionDetailsDialog />
      </>,
      { search: `?collectionId=${id}` },
    );
    fireEvent.click(await screen.findByRole("button", { name: "Delete collection" }));
    const confirmation = await screen.findByRole("alertdialog");
    expect(confirmation.textContent).toContain("This will permanently delete the collection Old");
    fireEvent.click(within(confirmation).getByRole("button", { name: "Continue" }));
    await waitFor(() => expect(route.search()).toEqual({}));
    await waitFor(() => expect(screen.getByText("No collections yet")).toBeTruthy());
    const collection = await Collection.load(id);
    assert(collection.$isLoaded);
    expect([collection.deleted, collection.name]).toEqual([true, ""]);
  });
});

import { Entry, SundewWorkspace, Tag } from "@sundew/jazz-schema";
import { DEFAULT_COLORS } from "@sundew/shared-model";
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { Button } from "@/components/ui/button";
import { controlsInsideControls } from "@/test-support/nested-controls";
import { createNote, createTestWorkspace, renderInWorkspace, type TestWorkspace } from "@/test-support/workspace";
import { EntryTagList, EntryTagSelector } from "@/components/relations/entry-tags";
import { DisplayTagNameBadge } from "@/components/relations/tag-badge";
import { TagDetailsDialog } from "./tag-details-dialog.tsx";

vi.mock("@/state/workspace-actions", async () => (await import("@/test-support/workspace")).workspaceActionsModule);

let t: TestWorkspace;
let noteId: string;

beforeEach(async () => {
  t = await createTestWorkspace();
  noteId = createNote(t.actions, "<p>Weekly sync</p>");
});

async function noteTags(id: string) {
  const note = await Entry.load(id, { resolve: { tags: { $each: true } } });
  if (!note.$isLoaded) throw new Error("note did not load");
  return note.tags.map((tag) => ({ id: tag.$jazz.id, name: tag.name }));
}

async function workspaceTagIds() {
  const workspace = await SundewWorkspace.load(t.workspace.$jazz.id, { resolve: { tags: { $each: true } } });
  if (!workspace.$isLoaded) throw new Error("workspace did not load");
  return Object.fromEntries(Object.entries(workspace.tags).map(([key, tag]) => [key, tag.$jazz.id]));
}

function NoteRelations({ entryId }: { entryId: string }) {
  return (
    <div>
      <div data-testid="badges">
        <EntryTagList entryId={entryId} />
      </div>
      <EntryTagSelector entryId={entryId}>
        <Button>Add tag</Button>
      </EntryTagSelector>
      <TagDetailsDialog />
    </div>
  );
}

const openPicker = async () => {
  fireEvent.click(await screen.findByRole("button", { name: "Add tag" }));
  return screen.findByPlaceholderText("Search or create tags...");
};
const type = (input: HTMLElement, text: string) => fireEvent.change(input, { target: { value: text } });
const badges = () => screen.getByTestId("badges");

describe("creating tags in the picker", () => {
  test("typing «Work» and pressing its create button makes «tag:work» in a default colour and links it", async () => {
    await renderInWorkspace(t, <NoteRelations entryId={noteId} />);
    const input = await openPicker();
    // The popover is a dialog named for screen readers by what its search field asks for.
    expect(screen.getByRole("dialog", { name: "Search or create tags..." }).contains(input)).toBe(true);
    expect(screen.getByRole("button", { name: "Write to create tag" })).toHaveProperty("disabled", true);

    type(input, "Work");
    const create = screen.getByRole("button", { name: 'Create tag "Work"' });
    expect(create).toHaveProperty("disabled", false);
    // Beside the list box, which holds only options.
    expect(screen.getByRole("listbox").contains(create)).toBe(false);
    fireEvent.click(create);

    await waitFor(async () => expect(await noteTags(noteId)).toEqual([{ id: expect.any(String), name: "Work" }]));
    const [{ id }] = await noteTags(noteId);
    const tag = await Tag.load(id!, { resolve: { entries: true } });
    assert(tag.$isLoaded);
    expect(tag.tagId).toBe("tag:work");
    expect(DEFAULT_COLORS).toContain(tag.color);
    expect(tag.entries.map((entry) => entry?.$jazz.id)).toEqual([noteId]);
    expect(await workspaceTagIds()).toEqual({ "tag:work": id });
    // The search is cleared and the popover stays open with the new tag checked.
    expect(input).toHaveProperty("value", "");
    await waitFor(() => expect(within(badges()).getByText("Work")).toBeTruthy());
    expect(screen.getByLabelText("Selected")).toBeTruthy();
  });

  test.each([
    ["spaces around the name are kept", " work ", "tag:_work_"],
    ["an accented name", "Übersicht", "tag:ubersicht"],
  ])("%s: «%s» gives %s", async (_case, name, identifier) => {
    await renderInWorkspace(t, <NoteRelations entryId={noteId} />);
    type(await openPicker(), name);
    fireEvent.click(screen.getByRole("button", { name: `Create tag "${name}"` }));
    await waitFor(async () => expect(Object.keys(await workspaceTagIds())).toEqual([identifier]));
    expect((await noteTags(noteId)).map((tag) => tag.name)).toEqual([name]);
  });

  test("a name whose identifier a live tag holds chooses that tag instead of shadowing it", async () => {
    const workId = t.actions.createNewTag({ name: "work" });
    const otherNote = createNote(t.actions, "<p>Other</p>");
    await t.actions.addTagToEntry({ tagId: workId, entryId: otherNote });
    await renderInWorkspace(t, <NoteRelations entryId={noteId} />);

    type(await openPicker(), "Wörk");
    fireEvent.click(screen.getByRole("button", { name: 'Create tag "Wörk"' }));

    await waitFor(async () => expect(await noteTags(noteId)).toEqual([{ id: workId, name: "work" }]));
    expect(await workspaceTagIds()).toEqual({ "tag:work": workId });
    // Creating it again while it is on the note keeps it there.
    type(screen.getByPlaceholderText("Search or create tags..."), "Wörk");
    fireEvent.click(screen.getByRole("button", { name: 'Create tag "Wörk"' }));
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(await noteTags(noteId)).toEqual([{ id: workId, name: "work" }]);
  });

  test.each([
    ["a name no tag has: Enter creates and links it", "Errands", true, ["Errands"], ["tag:errands", "tag:work"]],
    ["a name that matches a tag: Enter chooses that tag, nothing is created", "Wor", false, ["Work"], ["tag:work"]],
    ["only spaces: Enter does nothing", "   ", true, [], ["tag:work"]],
  ])("Enter in the search field, %s", async (_case, text, offered, linked, identifiers) => {
    t.actions.createNewTag({ name: "Work" });
    await renderInWorkspace(t, <NoteRelations entryId={noteId} />);
    const input = await openPicker();
    type(input, text);
    // The create button is offered exactly when no row matches.
    await waitFor(() => expect(screen.queryByRole("button", { name: /^(Create tag|Write to create tag)/ }) !== null).toBe(offered));
    fireEvent.keyDown(input, { key: "Enter", code: "Enter" });
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    await waitFor(async () => expect((await noteTags(noteId)).map((tag) => tag.name)).toEqual(linked));
    expect(Object.keys(await workspaceTagIds()).sort()).toEqual(identifiers);
  });

  test("choosing a linked tag unlinks it, choosing it again links it at the end", async () => {
    const a = t.actions.createNewTag({ name: "a" });
    const b = t.actions.createNewTag({ name: "b" });
    await t.actions.addTagToEntry({ tagId: a, entryId: noteId });
    await t.actions.addTagToEntry({ tagId: b, entryId: noteId });
    await renderInWorkspace(t, <NoteRelations entryId={noteId} />);
    await openPicker();
    const row = (name: string) => screen.getAllByRole("option").find((option) => option.textContent?.includes(name))!;

    await waitFor(() => expect(screen.getAllByRole("option")).toHaveLength(2));
    fireEvent.click(row("a"));
    await waitFor(async () => expect((await noteTags(noteId)).map((tag) => tag.name)).toEqual(["b"]));
    fireEvent.click(row("a"));
    await waitFor(async () => expect((await noteTags(noteId)).map((tag) => tag.name)).toEqual(["b", "a"]));
  });
});

test("reopening the picker clears the search text", async () => {
  await renderInWorkspace(t, <NoteRelations entryId={noteId} />);
  type(await openPicker(), "half typed");
  fireEvent.keyDown(screen.getByPlaceholderText("Search or create tags..."), { key: "Escape", code: "Escape" });
  await waitFor(() => expect(screen.queryByPlaceholderText("Search or create tags...")).toBeNull());
  expect(await openPicker()).toHaveProperty("value", "");
});

describe("tag badge", () => {
  test("colour #38A169 gives background #38A16915 and border #38A16930; a click on the name opens the tag's dialog", async () => {
    const tagId = t.actions.createNewTag({ name: "green", color: "#38A169" });
    const route = await renderInWorkspace(t, <DisplayTagNameBadge tagId={tagId} />, {
      search: "?questId=q1&collectionId=c1&searchModal=open&focus=chat",
    });
    const name = await screen.findByRole("button", { name: "green" });
    const badge = name.closest<HTMLElement>("[data-object-badge]")!;
    expect(badge.style.backgroundColor.toLowerCase()).toMatch(/#38a16915|rgba\(56, 161, 105, 0\.08/);
    expect(badge.getAttribute("style")?.toLowerCase()).toContain("#38a16930");
    fireEvent.click(name);
    await waitFor(() => expect(route.search()).toEqual({ tagId, focus: "chat" }));
  });

  test("the name is a native button beside the remove button, so no control holds another", async () => {
    const tagId = t.actions.createNewTag({ name: "keys" });
    await t.actions.addTagToEntry({ tagId, entryId: noteId });
    await renderInWorkspace(t, <NoteRelations entryId={noteId} />);
    const remove = await screen.findByRole("button", { name: "Remove keys" });
    const name = screen.getByRole("button", { name: "keys" });
    expect(name.tagName).toBe("BUTTON");
    expect(name.getAttribute("type")).toBe("button");
    expect(name.parentElement).toBe(remove.parentElement);
    expect(controlsInsideControls(badges())).toEqual([]);
  });

  test("a click elsewhere on the badge (its icon) opens the dialog", async () => {
    const tagId = t.actions.createNewTag({ name: "area" });
    await t.actions.addTagToEntry({ tagId, entryId: noteId });
    const route = await renderInWorkspace(t, <NoteRelations entryId={noteId} />);
    const remove = await screen.findByRole("button", { name: "Remove area" });
    fireEvent.click(remove.closest("[data-object-badge]")!.querySelector("svg")!);
    await waitFor(() => expect(route.search()).toEqual({ tagId }));
  });

  test("the remove button unlinks the tag without opening its dialog", async () => {
    const tagId = t.actions.createNewTag({ name: "gone" });
    await t.actions.addTagToEntry({ tagId, entryId: noteId });
    const route = await renderInWorkspace(t, <NoteRelations entryId={noteId} />);
    fireEvent.click(await screen.findByRole("button", { name: "Remove gone" }));
    await waitFor(async () => expect(await noteTags(noteId)).toEqual([]));
    expect(route.search()).toEqual({});
  });
});

describe("tag dialog", () => {
  async function linkedTag(name: string) {
    const tagId = t.actions.createNewTag({ name });
    await t.actions.addTagToEntry({ tagId, entryId: noteId });
    return tagId;
  }

  test("renaming updates every badge at once and keeps the identifier", async () => {
    const tagId = await linkedTag("Work");
    await renderInWorkspace(t, <NoteRelations entryId={noteId} />, { search: `?tagId=${tagId}` });
    const field = await screen.findByRole("textbox", { name: "Name" });
    fireEvent.change(field, { target: { value: "Office" } });
    await waitFor(() => expect(within(badges()).getByText("Office")).toBeTruthy());
    const tag = await Tag.load(tagId);
    assert(tag.$isLoaded);
    expect([tag.name, tag.tagId]).toEqual(["Office", "tag:work"]);
  });

  test("lists its notes newest link first and opening one closes the dialog", async () => {
    const tagId = await linkedTag("Work");
    const second = createNote(t.actions, "<p>Second note</p>");
    await t.actions.addTagToEntry({ tagId, entryId: second });
    const route = await renderInWorkspace(t, <TagDetailsDialog />, { search: `?tagId=${tagId}&focus=chat` });
    await screen.findByText("Related Notes (2)");
    const cards = screen.getAllByRole("link");
    expect(cards.map((card) => card.textContent)).toEqual([
      expect.stringContaining("Second note"),
      expect.stringContaining("Weekly sync"),
    ]);
    fireEvent.click(cards[1]!);
    await waitFor(() => expect(route.path()).toBe(`/app/${t.workspace.$jazz.id}/${noteId}`));
    expect(route.search()).toEqual({ focus: "chat" });
  });

  test("deleting asks first, then closes the dialog, removes the badges and the picker row", async () => {
    const tagId = await linkedTag("Work");
    const route = await renderInWorkspace(t, <NoteRelations entryId={noteId} />, { search: `?tagId=${tagId}` });
    await waitFor(() => expect(within(badges()).getByText("Work")).toBeTruthy());
    fireEvent.click(await screen.findByRole("button", { name: "Delete tag" }));
    const confirmation = await screen.findByRole("alertdialog");
    expect(confirmation.textContent).toContain("Are you absolutely sure?");
    expect(confirmation.textContent).toContain("This action cannot be undone.This will permanently delete the tag Work");
    expect(within(confirmation).getByText("Work").tagName).toBe("I");
    fireEvent.click(within(confirmation).getByRole("button", { name: "Continue" }));

    await waitFor(() => expect(route.search()).toEqual({}));
    await waitFor(() => expect(within(badges()).queryByText("Work")).toBeNull());
    expect(await noteTags(noteId)).toEqual([]);
    expect(await workspaceTagIds()).toEqual({});
    await openPicker();
    expect(screen.queryAllByRole("option")).toEqual([]);
  });

  test("Escape closes the dialog and keeps the other parameters", async () => {
    const tagId = await linkedTag("Work");
    const route = await renderInWorkspace(t, <TagDetailsDialog />, { search: `?tagId=${tagId}&menu=hidden` });
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Tag details")).toBeTruthy();
    fireEvent.keyDown(dialog, { key: "Escape", code: "Escape" });
    await waitFor(() => expect(route.search()).toEqual({ menu: "hidden" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
  });

  test("Cancel leaves the tag as it is", async () => {
    const tagId = await linkedTag("Keep");
    await renderInWorkspace(t, <TagDetailsDialog />, { search: `?tagId=${tagId}` });
    fireEvent.click(await screen.findByRole("button", { name: "Delete tag" }));
    fireEvent.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    const tag = await Tag.load(tagId);
    assert(tag.$isLoaded);
    expect([tag.deleted, tag.name]).toEqual([false, "Keep"]);
  });
});

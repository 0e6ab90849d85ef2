// Tags, collections and todo items through the screens: a note gets a new tag and a new collection from the
// pickers under it, a todo item written in the "Todo Items" tab is linked to it; each badge opens its dialog,
// which the workspace layout shows for the address alone (after a reload too); a colleague who joins the
// workspace on another desktop sees the same tag, collection and todo item on the note and in the side menu.
// Then the owner renames and deletes the tag, fills the collection with a second note, nests a collection in
// it and deletes it, ticks the todo item off and starts a note from the todo item's dialog.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { nameFromEmail } from "../../packages/utils/src/strings.ts";
import { button, signUpWithPersonalWorkspace, visible, waitFor, withRunningApp, withLocalServices } from "../src/index.ts";
import {
  chord,
  colleagueDesktop,
  colleagueJoins,
  inPopover,
  openNoteState,
  pointAndClick,
  popoverOptions,
  shownIn,
  typeKeys,
  writeNote,
} from "../src/mainscreen-people.ts";
import { noteReads } from "../src/editor-notes.ts";
import {
  badgesStruckThrough,
  cardBadges,
  chooseTab,
  closeDialog,
  createChildCollection,
  createInPicker,
  dialogCardTitles,
  dialogShows,
  listedTodoNames,
  noteBadges,
  openBadge,
  openFromNotesList,
  openPicker,
  toggleTreeNode,
  treeNodeNames,
  treeNoteTitles,
} from "../src/org-steps.ts";

const TAG = "Work";
const COLLECTION = "Reading list";
const TODO = "Buy milk";
const RENAMED_TAG = "Client work";
const SECOND_NOTE = "Book summary";
const CHILD_COLLECTION = "Novels";

/** Presses the dialog's danger-zone button and "Continue" in the confirmation that names the object. */
async function deleteFromDialog(driver: WebDriver, deleteLabel: string, sentence: string, param: string): Promise<void> {
  await pointAndClick(driver, await shownIn(driver, '[role="dialog"]', "button", deleteLabel));
  const confirmation = await visible(driver, '[role="alertdialog"] p');
  assert.equal((await confirmation.getText()).replace(/\s+/g, " "), `This action cannot be undone. ${sentence}`);
  await (await button(driver, "Continue")).click();
  await waitFor("the dialog to close", async () => (await openNoteState(driver)).search.get(param) === null, { timeoutMs: 30_000 });
}

describe("Tags, collections and todo items", () => {
  withLocalServices("tags");
  const suite = withRunningApp("tags-collections");
  const colleague = colleagueDesktop("tags-collections-colleague");
  const stamp = Date.now();
  const ownerEmail = `tags.owner.${stamp}@example.com`;
  const colleagueEmail = `tags.colleague.${stamp}@example.com`;
  let workspaceId = "";
  let noteId = "";

  suite.step("a colleague signs up on another machine", () => colleague.signUp(colleagueEmail));

  suite.step("a new user writes a note in a new personal workspace", async ({ driver }) => {
    workspaceId = await signUpWithPersonalWorkspace(driver, ownerEmail);
    noteId = await writeNote(driver, "Project kickoff", "Goals and owners");
  });

  suite.step(`"Add tag" creates the tag "${TAG}" from its search text and links it to the note`, async ({ driver }) => {
    const input = await openPicker(driver, "Add tag");
    assert.equal(await input.getAttribute("placeholder"), "Search or create tags...");
    const create = await inPopover(driver, "button", "Write to create tag");
    assert.equal(await create.isEnabled(), false, "nothing to create from an empty search");
    await input.sendKeys(Key.ESCAPE);
    await createInPicker(driver, "Add tag", TAG, `Create tag "${TAG}"`);
  });

  suite.step(`"Add to Collection" creates "${COLLECTION}" and links the note to it`, async ({ driver }) => {
    await createInPicker(driver, "Add to Collection", COLLECTION, `Create collection "${COLLECTION}"`);
  });

  suite.step(`a todo item written in the "Todo Items" tab takes its name from the first sentence`, async ({ driver }) => {
    await chooseTab(driver, "Todo Items");
    await (await button(driver, "New Todo Item")).click();
    const editor = await visible(driver, '[role="tabpanel"] .ProseMirror');
    await editor.click();
    await typeKeys(driver, `${TODO}. Then eggs`);
    await chord(driver, Key.ENTER);
    await waitFor(`"${TODO}" to be listed`, async () => (await listedTodoNames(driver)).join() === TODO, { timeoutMs: 30_000 });
    await button(driver, "New Todo Item");
    assert.equal((await driver.findElements(By.css('[role="tabpanel"] .ProseMirror'))).length, 0, "the editor has closed");
  });

  suite.step(`"Add to Todo Item" finds "${TODO}" and links it to the note`, async ({ driver }) => {
    const input = await openPicker(driver, "Add to Todo Item");
    await input.sendKeys(TODO);
    await inPopover(driver, '[role="option"]', TODO);
    assert.deepEqual(await popoverOptions(driver), [TODO], "the search keeps only the item");
    await input.sendKeys(Key.ENTER);
    await waitFor("the todo item's badge under the note", async () => (await noteBadges(driver)).includes(TODO));
    await input.sendKeys(Key.ESCAPE);
    assert.deepEqual(await noteBadges(driver), [TAG, COLLECTION, TODO], "tags, then collections, then todo items");
  });

  suite.step("each badge opens its dialog, which the workspace shows for the address alone, after a reload too", async ({ driver }) => {
    for (const [name, param, notesHeading] of [
      [TAG, "tagId", "Related Notes (1)"],
      [COLLECTION, "collectionId", "Notes in collection (1)"],
      [TODO, "questId", "Notes (1)"],
    ] as const) {
      const id = await openBadge(driver, name, param);
      await visible(driver, '[role="dialog"] h3', notesHeading, 30_000);
      await driver.navigate().refresh();
      assert.equal(await dialogShows(driver, name, param), id, "the reloaded address opens the same dialog");
      assert.equal((await openNoteState(driver)).entryId, noteId, "over the same note");
      await closeDialog(driver, param);
    }
  });

  suite.step("a colleague who joins the workspace sees the note's tag, collection and todo item", async ({ driver }) => {
    await colleagueJoins(driver, colleague.driver, {
      colleagueEmail,
      workspaceId,
      workspaceName: `${nameFromEmail(ownerEmail)} - personal`,
    });
    const other = colleague.driver;
    // The colleague's notes list shows their own notes; "Open note" searches everyone's.
    await waitFor(
      "the owner's note to be found",
      async () => {
        await chord(other, "p");
        const input = await visible(other, 'input[placeholder="Select note"]');
        await input.sendKeys("kickoff");
        const first = await other.executeScript<string | null>('return document.querySelector("[cmdk-item]")?.textContent ?? null');
        if (first === "Project kickoff") {
          await input.sendKeys(Key.ENTER);
          return true;
        }
        // The index is a snapshot; close and reopen once it may have been rebuilt with the synced notes.
        await input.sendKeys(Key.ESCAPE);
        await new Promise((resolve) => setTimeout(resolve, 2_000));
        return false;
      },
      { timeoutMs: 90_000 },
    );
    await waitFor("the note to open", async () => (await openNoteState(other)).entryId === noteId);
    await waitFor("the same badges", async () => (await noteBadges(other)).join() === [TAG, COLLECTION, TODO].join(), { timeoutMs: 60_000 });

    await chooseTab(other, "Collections");
    await shownIn(other, '[role="tabpanel"]', "button", COLLECTION, 30_000);
    await chooseTab(other, "Todo Items");
    await waitFor(`"${TODO}" in the colleague's list`, async () => (await listedTodoNames(other)).includes(TODO), { timeoutMs: 30_000 });
  });

  suite.step(`renaming "${TAG}" in its dialog renames its badge under the note and on the note's card`, async ({ driver }) => {
    await openFromNotesList(driver, "Project kickoff", noteId);
    await openBadge(driver, TAG, "tagId");
    const field = await visible(driver, '[role="dialog"] input[aria-label="Name"]');
    // The dialog places its own first focus as it opens: the keys go to the name only once it holds the focus.
    const nameFocused = () => driver.executeScript<boolean>('return document.activeElement?.getAttribute("aria-label") === "Name";');
    await waitFor("the name field to take the focus", async () => {
      if (!(await nameFocused())) await field.click();
      return nameFocused();
    });
    await chord(driver, "a");
    await typeKeys(driver, RENAMED_TAG);
    const renamed = [RENAMED_TAG, COLLECTION, TODO].join();
    await waitFor("the badge under the note to be renamed", async () => (await noteBadges(driver)).join() === renamed);
    await waitFor("the card's badge to be renamed", async () => (await cardBadges(driver, "Project kickoff"))?.join() === renamed);
    await closeDialog(driver, "tagId");
  });

  suite.step("deleting the tag removes its badges everywhere and the tag from the picker", async ({ driver }) => {
    await openBadge(driver, RENAMED_TAG, "tagId");
    await deleteFromDialog(driver, "Delete tag", `This will permanently delete the tag ${RENAMED_TAG}`, "tagId");
    const left = [COLLECTION, TODO].join();
    await waitFor("the badge under the note to go", async () => (await noteBadges(driver)).join() === left, { timeoutMs: 30_000 });
    await waitFor("the card's badge to go", async () => (await cardBadges(driver, "Project kickoff"))?.join() === left);

    const input = await openPicker(driver, "Add tag");
    const create = await inPopover(driver, "button", "Write to create tag");
    assert.deepEqual(await popoverOptions(driver), [], "the picker offers no tag");
    assert.equal(await create.isEnabled(), false);
    await input.sendKeys(Key.ESCAPE);
  });

  let collectionId = "";
  suite.step("a collection with two notes lists them oldest first in the tree and newest first in its dialog", async ({ driver }) => {
    await writeNote(driver, SECOND_NOTE, "Chapter one");
    const input = await openPicker(driver, "Add to Collection");
    await input.sendKeys(COLLECTION);
    await inPopover(driver, '[role="option"]', COLLECTION);
    await input.sendKeys(Key.ENTER);
    await waitFor("the collection's badge under the second note", async () => (await noteBadges(driver)).join() === COLLECTION);
    await input.sendKeys(Key.ESCAPE);

    await chooseTab(driver, "Collections");
    await toggleTreeNode(driver, COLLECTION);
    await waitFor(
      "the tree to list the notes oldest first",
      async () => (await treeNoteTitles(driver)).join() === ["Project kickoff", SECOND_NOTE].join(),
      { timeoutMs: 30_000 },
    );

    await pointAndClick(driver, await visible(driver, `[role="tabpanel"] button[aria-label="Details of ${COLLECTION}"]`));
    collectionId = await dialogShows(driver, COLLECTION, "collectionId");
    await visible(driver, '[role="dialog"] h3', "Notes in collection (2)", 30_000);
    await waitFor(
      "the dialog to list the notes newest first",
      async () => (await dialogCardTitles(driver)).join() === [SECOND_NOTE, "Project kickoff"].join(),
    );
    await closeDialog(driver, "collectionId");
  });

  suite.step("deleting a collection makes its child collections top-level", async ({ driver }) => {
    // The screens never nest collections; the child is made with the workspace's own operation.
    await createChildCollection(driver, workspaceId, CHILD_COLLECTION, collectionId);
    await chooseTab(driver, "Notes");
    await chooseTab(driver, "Collections");
    await waitFor("the tree to show only the parent at the top", async () => (await treeNodeNames(driver)).join() === COLLECTION);
    await toggleTreeNode(driver, COLLECTION);
    await waitFor("the child inside the parent", async () => (await treeNodeNames(driver)).join() === [COLLECTION, CHILD_COLLECTION].join(), {
      timeoutMs: 30_000,
    });

    await pointAndClick(driver, await visible(driver, `[role="tabpanel"] button[aria-label="Details of ${COLLECTION}"]`));
    await dialogShows(driver, COLLECTION, "collectionId");
    await deleteFromDialog(driver, "Delete collection", `This will permanently delete the collection ${COLLECTION}`, "collectionId");
    await waitFor("the child to stand at the top of the tree", async () => (await treeNodeNames(driver)).join() === CHILD_COLLECTION, {
      timeoutMs: 30_000,
    });
    await waitFor("the collection's badge to leave the note", async () => (await noteBadges(driver)).length === 0);
  });

  suite.step(`ticking "${TODO}" moves it behind "Show Completed (1)" and strikes it through on its badges`, async ({ driver }) => {
    await openFromNotesList(driver, "Project kickoff", noteId);
    await waitFor("only the todo item's badge under the note", async () => (await noteBadges(driver)).join() === TODO);
    await chooseTab(driver, "Todo Items");
    await pointAndClick(driver, await visible(driver, `[role="tabpanel"] button[role="checkbox"][aria-label="Completed: ${TODO}"]`));
    await waitFor("the item to leave the open items", async () => (await listedTodoNames(driver)).length === 0);
    const show = await button(driver, "Show Completed (1)");
    await waitFor("the badge under the note to be struck through", () => badgesStruckThrough(driver, '[data-testid="note-panel"]', TODO));

    await show.click();
    await waitFor("the completed item to show", async () => (await listedTodoNames(driver)).join() === TODO);
    await button(driver, "Hide Completed (1)");

    await chooseTab(driver, "Notes");
    await waitFor("the card's badge to be struck through", () => badgesStruckThrough(driver, '[role="tabpanel"]', TODO));
  });

  suite.step(`"New note" in the todo item's dialog opens an empty note linked to it`, async ({ driver }) => {
    await openBadge(driver, TODO, "questId");
    await pointAndClick(driver, await shownIn(driver, '[role="dialog"]', "button", "New note"));
    const newId = await waitFor("a new note to open", async () => {
      const { entryId, search } = await openNoteState(driver);
      return entryId !== noteId && search.get("questId") === null ? entryId : undefined;
    });
    await waitFor("the dialog to close", async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0);
    await noteReads(driver, [""], "the new note to be empty", 30_000);
    await waitFor("the new note's relations to show the todo item", async () => (await noteBadges(driver)).join() === TODO, { timeoutMs: 30_000 });
    assert.equal((await openNoteState(driver)).entryId, newId);
  });
});

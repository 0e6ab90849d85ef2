// Tags, collections and todo items through the screens: a note gets a new tag and a new collection from the
// pickers under it, a todo item written in the "Todo Items" tab is linked to it; each badge opens its dialog,
// which the workspace layout shows for the address alone (after a reload too); a colleague who joins the
// workspace on another desktop sees the same tag, collection and todo item on the note and in the side menu.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { By, Key, type WebDriver, type WebElement } from "selenium-webdriver";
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

const TAG = "Work";
const COLLECTION = "Reading list";
const TODO = "Buy milk";

/** The names on the badges under the open note, in their order. */
function noteBadges(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`
    return [...document.querySelectorAll('[data-testid="note-panel"] [role="button"] > span')].map((s) => s.textContent);
  `);
}

/** Hovers over the "+" under the note and opens one of the pickers that slide in. */
async function openPicker(driver: WebDriver, label: "Add tag" | "Add to Collection" | "Add to Todo Item"): Promise<WebElement> {
  const plus = await visible(driver, '[data-testid="note-panel"] button[aria-label="Add relation"]');
  await driver.actions({ async: true }).move({ origin: plus }).perform();
  const trigger = await visible(driver, '[data-testid="note-panel"] button', label);
  await driver.actions({ async: true }).move({ origin: trigger }).click().perform();
  return visible(driver, '[role="dialog"] input[cmdk-input]');
}

/** Types into a picker's search field and presses its create button. */
async function createInPicker(driver: WebDriver, label: Parameters<typeof openPicker>[1], name: string, createLabel: string): Promise<void> {
  const input = await openPicker(driver, label);
  await input.sendKeys(name);
  await pointAndClick(driver, await inPopover(driver, "button", createLabel));
  await waitFor(`the "${name}" badge under the note`, async () => (await noteBadges(driver)).includes(name));
  await input.sendKeys(Key.ESCAPE);
  await waitFor("the picker to close", async () => (await driver.findElements(By.css("[cmdk-input]"))).length === 0);
}

/** Clicks a badge under the note; resolves once its dialog shows the name, to the parameter the address got. */
async function openBadge(driver: WebDriver, name: string, param: string): Promise<string> {
  const badge = await shownIn(driver, '[data-testid="note-panel"]', '[role="button"]', name);
  await pointAndClick(driver, await badge.findElement(By.css("span")));
  return dialogShows(driver, name, param);
}

/** Waits for the one dialog to show the object's name while the address carries `param`; resolves to its value. */
async function dialogShows(driver: WebDriver, name: string, param: string): Promise<string> {
  return waitFor(
    `the dialog of "${name}"`,
    async () => {
      const dialogs = await driver.findElements(By.css('[role="dialog"]'));
      if (dialogs.length !== 1) return undefined;
      const field = await dialogs[0]!.findElements(By.css('input[aria-label="Name"]'));
      if (field.length === 0 || (await field[0]!.getAttribute("value")) !== name) return undefined;
      return (await openNoteState(driver)).search.get(param) ?? undefined;
    },
    { timeoutMs: 30_000 },
  );
}

async function closeDialog(driver: WebDriver, param: string): Promise<void> {
  await driver.actions({ async: true }).sendKeys(Key.ESCAPE).perform();
  await waitFor("the dialog to close", async () => (await openNoteState(driver)).search.get(param) === null);
}

/** The names of the todo items listed in the "Todo Items" tab. */
function listedTodoNames(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`
    return [...document.querySelectorAll('[role="tabpanel"] input[aria-label="Name"]')].map((field) => field.value);
  `);
}

async function chooseTab(driver: WebDriver, name: "Notes" | "Collections" | "Todo Items"): Promise<void> {
  await (await visible(driver, '[role="tab"]', name)).click();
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
});

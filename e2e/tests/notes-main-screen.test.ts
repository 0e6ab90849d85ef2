// The main screen: a new note from the keyboard, its card in "My notes", the "Open note" search,
// the markdown download into Downloads and the deletion that opens the newest remaining note.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe } from "node:test";
import { Key, type WebDriver } from "selenium-webdriver";
import {
  button,
  pageUrl,
  signUpWithPersonalWorkspace,
  withLocalServices,
  visible,
  waitFor,
  withRunningApp,
} from "../src/index.ts";

/** Presses Control (and Shift) with a letter, by physical key. */
async function chord(driver: WebDriver, letter: string, shift = false): Promise<void> {
  let actions = driver.actions({ async: true }).keyDown(Key.CONTROL);
  if (shift) actions = actions.keyDown(Key.SHIFT);
  actions = actions.sendKeys(letter);
  if (shift) actions = actions.keyUp(Key.SHIFT);
  await actions.keyUp(Key.CONTROL).perform();
}

async function typeText(driver: WebDriver, ...keys: string[]): Promise<void> {
  await driver.actions({ async: true }).sendKeys(...keys).perform();
}

/** The id of the note open in the main screen and the search parameters. */
async function openNote(driver: WebDriver): Promise<{ entryId: string; search: URLSearchParams }> {
  const url = await pageUrl(driver);
  return { entryId: url.pathname.split("/")[3] ?? "", search: url.searchParams };
}

/** The titles of the cards in the notes list, top to bottom. */
function listedTitles(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`
    return [...document.querySelectorAll('[role="tabpanel"] [role="link"][data-entry-id]')]
      .map((card) => card.querySelector("span")?.textContent ?? "");
  `);
}

/** Clicks into the open note's editor. */
async function intoEditor(driver: WebDriver): Promise<void> {
  await (await visible(driver, '[data-testid="note-panel"] .ProseMirror')).click();
}

async function noteMenuItem(driver: WebDriver, label: string): Promise<void> {
  await (await visible(driver, '[data-testid="note-panel"] button[aria-label="Note settings"]')).click();
  await (await visible(driver, '[role="menuitem"]', label)).click();
}

/** Creates a note with Control+Shift+N and waits until it is open; resolves to its id. */
async function newNote(driver: WebDriver): Promise<string> {
  const before = (await openNote(driver)).entryId;
  await chord(driver, "n", true);
  return waitFor("a new note to open", async () => {
    const { entryId } = await openNote(driver);
    return entryId && entryId !== before ? entryId : undefined;
  });
}

describe("Notes on the main screen", () => {
  withLocalServices("notes");

  const suite = withRunningApp("notes-main-screen");
  let meetingId = "";
  let weeklyId = "";

  suite.step("a new user lands on the first note of a new personal workspace", async (app) => {
    await signUpWithPersonalWorkspace(app.driver, `notes.${Date.now()}@example.com`);
    await visible(app.driver, '[data-testid="note-panel"] .ProseMirror', undefined, 30_000);
  });

  suite.step("Control+Shift+N creates an empty note and opens it with the focus on the note", async (app) => {
    meetingId = await newNote(app.driver);
    const { search } = await openNote(app.driver);
    assert.equal(search.get("focus"), "note");
    const text = await (await visible(app.driver, '[data-testid="note-panel"] .ProseMirror')).getText();
    assert.equal(text.trim(), "", "the new note is empty");
  });

  suite.step('typing a title puts the note\'s card first in "My notes"', async (app) => {
    await intoEditor(app.driver);
    await typeText(app.driver, "Meeting");
    await waitFor('the "Meeting" card to lead the list', async () => (await listedTitles(app.driver))[0] === "Meeting");
  });

  suite.step('Control+P opens "Open note"; "meetign" finds "Meeting" and Enter opens it', async (app) => {
    // Open another note first, so that opening "Meeting" is visible in the address.
    const intro = await waitFor("the introduction note's card", async () => {
      const cards = await app.driver.findElements({ css: '[role="tabpanel"] [role="link"][data-entry-id]' });
      for (const card of cards) if ((await card.getAttribute("data-entry-id")) !== meetingId) return card;
      return undefined;
    });
    await intro.click();
    await waitFor("the introduction note to open", async () => (await openNote(app.driver)).entryId !== meetingId);

    await chord(app.driver, "p");
    const input = await visible(app.driver, 'input[placeholder="Select note"]');
    assert.equal((await openNote(app.driver)).search.get("searchModal"), "open");
    await input.sendKeys("meetign");
    await waitFor(
      '"Meeting" to lead the results',
      async () => (await app.driver.executeScript<string | null>('return document.querySelector("[cmdk-item]")?.textContent ?? null')) === "Meeting",
    );
    await input.sendKeys(Key.ENTER);
    await waitFor("the Meeting note to open", async () => (await openNote(app.driver)).entryId === meetingId);
    const { search } = await openNote(app.driver);
    assert.equal(search.get("searchModal"), null, "the dialog's parameter is removed");
    assert.equal(search.get("focus"), "note", "the other parameters are kept");
  });

  suite.step('a query of punctuation only shows «No results found for "!!!".»', async (app) => {
    await chord(app.driver, "p");
    const input = await visible(app.driver, 'input[placeholder="Select note"]');
    await input.sendKeys("!!!");
    await waitFor(
      "the empty result text",
      async () => (await app.driver.executeScript<string | null>('return document.querySelector("[cmdk-empty]")?.textContent ?? null')) === 'No results found for "!!!".',
    );
    await input.sendKeys(Key.ESCAPE);
    await waitFor("the dialog to close", async () => (await openNote(app.driver)).search.get("searchModal") === null);
  });

  suite.step('"Download note" writes weekly_sync.md into Downloads with its front matter', async (app) => {
    weeklyId = await newNote(app.driver);
    await intoEditor(app.driver);
    await typeText(app.driver, "# Weekly sync", Key.ENTER, "Agenda");
    await waitFor('the "Weekly sync" card to lead the list', async () => (await listedTitles(app.driver))[0] === "Weekly sync");
    await waitFor("the body to be stored", () =>
      app.driver.executeScript<boolean>(
        `return [...document.querySelectorAll('[role="link"][data-entry-id] p')].some((p) => p.textContent.includes("Agenda"))`,
      ),
    );
    const file = path.join(app.run.folders.home, "Downloads", "weekly_sync.md");
    fs.rmSync(file, { force: true });
    await noteMenuItem(app.driver, "Download note");
    const content = await waitFor("the file to be written", () => (fs.existsSync(file) ? fs.readFileSync(file, "utf8") : undefined));
    assert.match(
      content,
      /^---\ntitle: Weekly sync\ncreated_at: '\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z'\n\n---\n# Weekly sync\n\nAgenda$/,
    );
  });

  suite.step('"Delete note" removes the note and opens the newest remaining one', async (app) => {
    await noteMenuItem(app.driver, "Delete note");
    await visible(app.driver, '[role="alertdialog"] h2', "Are you absolutely sure?");
    await (await button(app.driver, "Continue")).click();
    await waitFor("the newest remaining note to open", async () => (await openNote(app.driver)).entryId === meetingId);
    await waitFor("the deleted note's card to go", async () => !(await listedTitles(app.driver)).includes("Weekly sync"));
    assert.notEqual((await openNote(app.driver)).entryId, weeklyId);
  });
});

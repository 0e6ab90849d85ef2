// The main screen: a new note from the keyboard, its card in "My notes", the "Open note" search,
// the markdown download into Downloads, the deletion that opens the newest remaining note, the deletion
// of the last note, which leaves a fresh empty one, and a later start, which opens the newest note it kept and
// moves on to the newest live one when the kept one was deleted meanwhile, and a sign-out, which deletes the
// search's kept copies of the notes from the computer.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { Key, type WebDriver } from "selenium-webdriver";
import { button, settingsItem, signUpWithPersonalWorkspace, withLocalServices, visible, waitFor, withRunningApp } from "../src/index.ts";
import { chord, intoEditor, newNote, noteReads, shutdownAndStartAgain, typeKeys } from "../src/editor-notes.ts";
import { listedTitles, noteMenuItem, openNoteState as openNote } from "../src/mainscreen-people.ts";

/** The title of the open-note search's first result row, or null. */
const firstResult = (driver: WebDriver) =>
  driver.executeScript<string | null>('return document.querySelector("[cmdk-item]")?.textContent ?? null');

/** The search's databases in the page's local store: its converted notes and its built searchers. */
const KEPT_SEARCH_DATABASES = ["sundew-note-search", "sundew-note-searcher"];

/** Which of the search's databases the page's local store lists. */
const keptSearchDatabases = (driver: WebDriver) =>
  driver.executeAsyncScript<string[]>(
    `const done = arguments[arguments.length - 1];
     indexedDB.databases().then((all) => done(all.map((d) => d.name).filter((name) => arguments[0].includes(name))), (error) => done([String(error)]));`,
    KEPT_SEARCH_DATABASES,
  );

/** Whether a record of the kept converted notes holds `word` (false when the database is gone or empty). */
const keptText = (driver: WebDriver, word: string) =>
  driver.executeAsyncScript<boolean>(
    `const [name, word, done] = arguments;
     indexedDB.databases().then((all) => {
       if (!all.some((d) => d.name === name)) return done(false);
       const open = indexedDB.open(name);
       open.onerror = () => done(false);
       open.onsuccess = () => {
         const db = open.result;
         if (db.objectStoreNames.length === 0) { db.close(); return done(false); }
         const all = db.transaction(db.objectStoreNames[0], "readonly").objectStore(db.objectStoreNames[0]).getAll();
         all.onsuccess = () => { db.close(); done(JSON.stringify(all.result).includes(word)); };
         all.onerror = () => { db.close(); done(false); };
       };
     }, () => done(false));`,
    KEPT_SEARCH_DATABASES[0],
    word,
  );

/** "Delete note" in the open note's settings menu, confirmed with "Continue". */
async function deleteOpenNote(driver: WebDriver, title: string): Promise<void> {
  await noteMenuItem(driver, "Delete note");
  const sentence = await visible(driver, '[role="alertdialog"] p');
  await waitFor("the confirmation to name the note", async () =>
    (await sentence.getText()).includes(`This will permanently delete the note ${title}`),
  );
  await (await button(driver, "Continue")).click();
}

describe("Notes on the main screen", () => {
  withLocalServices("notes");

  const suite = withRunningApp("notes-main-screen");
  let meetingId = "";
  let weeklyId = "";
  let freshId = "";
  /** The program started again by the later-start step, driven until the sign-out step ends it. */
  let again: WebDriver | undefined;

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
    await typeKeys(app.driver, "Meeting");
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

  suite.step("a result row pressed with the pointer over the dimmed page opens its note", async (app) => {
    await chord(app.driver, "p");
    await visible(app.driver, 'input[placeholder="Select note"]');
    // The dimmed page comes a few frames after the dialog; the press comes once it is there.
    await waitFor("the dimmed page under the dialog", () =>
      app.driver.executeScript<boolean>('return document.querySelector(\'[data-state="open"][class*="bg-black"]\') !== null'),
    );
    const row = await waitFor("the introduction note's row", async () => {
      for (const item of await app.driver.findElements({ css: "[cmdk-item]" })) {
        if ((await item.getAttribute("data-value")) !== meetingId) return item;
      }
      return undefined;
    });
    const introId = await row.getAttribute("data-value");
    await row.click();
    await waitFor("the introduction note to open", async () => (await openNote(app.driver)).entryId === introId);
    assert.equal((await openNote(app.driver)).search.get("searchModal"), null, "the dialog closes");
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
    await typeKeys(app.driver, "# Weekly sync", Key.ENTER, "Agenda");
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
    await deleteOpenNote(app.driver, "Weekly sync");
    await waitFor("the newest remaining note to open", async () => (await openNote(app.driver)).entryId === meetingId);
    await waitFor("the deleted note's card to go", async () => !(await listedTitles(app.driver)).includes("Weekly sync"));
    assert.notEqual((await openNote(app.driver)).entryId, weeklyId);
  });

  suite.step('deleting the last remaining note opens a fresh empty note, the only one the list then shows', async (app) => {
    const { driver } = app;
    await deleteOpenNote(driver, "Meeting");
    const introId = await waitFor("the introduction note to open", async () => {
      const { entryId } = await openNote(driver);
      return entryId !== meetingId ? entryId : undefined;
    });
    await waitFor("the introduction note alone in the list", async () => (await listedTitles(driver)).join() === "Welcome to sundew");

    await deleteOpenNote(driver, "Welcome to sundew");
    freshId = await waitFor("a fresh note to open", async () => {
      const { entryId } = await openNote(driver);
      return entryId !== introId ? entryId : undefined;
    });
    assert.ok(![meetingId, weeklyId].includes(freshId), "a new note, not one of the deleted ones");
    await noteReads(driver, [""], "the fresh note to be empty", 30_000);
    await waitFor("the introduction note's card to go", async () => (await listedTitles(driver)).length === 0);

    await intoEditor(driver);
    await typeKeys(driver, "Fresh start");
    await waitFor('"Fresh start" alone in the list', async () => (await listedTitles(driver)).join() === "Fresh start", { timeoutMs: 30_000 });
    assert.equal((await openNote(driver)).entryId, freshId);
  });

  suite.step("a later start opens the newest live note when the note kept from the last session was deleted meanwhile", async (app) => {
    const { driver } = app;
    const keptKeys = `Object.keys(localStorage).filter((key) => key.startsWith("newestNote:"))`;
    const kept = await driver.executeScript<string[]>(`return ${keptKeys}.map((key) => JSON.parse(localStorage.getItem(key)));`);
    assert.deepEqual(kept, [freshId], "the page keeps the note it wrote last as the newest");
    // The search keeps what it converted for the next launch; the note then changes. The index built in an
    // earlier step answers as it is while it is fresh (10 s): a later opening builds it anew.
    await sleep(10_500);
    await chord(driver, "p");
    const input = await visible(driver, 'input[placeholder="Select note"]');
    await input.sendKeys("fresh");
    await waitFor('"Fresh start" to lead the results', async () => (await firstResult(driver)) === "Fresh start");
    await input.sendKeys(Key.ESCAPE);
    await waitFor("the dialog to close", async () => (await openNote(driver)).search.get("searchModal") === null);
    await intoEditor(driver);
    await typeKeys(driver, Key.END, " tomorrow");
    await noteReads(driver, ["Fresh start tomorrow"], "the note's new words", 30_000);
    // As if the kept note had been deleted on another computer since: it names the deleted "Weekly sync".
    await driver.executeScript(`for (const key of ${keptKeys}) localStorage.setItem(key, JSON.stringify(arguments[0]));`, weeklyId);
    const started = await shutdownAndStartAgain(app, driver);
    again = started;
    try {
      await waitFor("the newest live note to open", async () => (await openNote(started)).entryId === freshId, { timeoutMs: 60_000 });
      await noteReads(started, ["Fresh start tomorrow"], "the newest live note's text", 30_000);
      const keptNow = await started.executeScript<string[]>(`return ${keptKeys}.map((key) => JSON.parse(localStorage.getItem(key)));`);
      assert.deepEqual(keptNow, [freshId], "the start keeps the note the list named");
      // The search first answers from what the last session kept, which knew no "tomorrow"; the note as it is
      // now takes its place.
      await chord(started, "p");
      const search = await visible(started, 'input[placeholder="Select note"]');
      await search.sendKeys("tomorrow");
      await waitFor('"Fresh start tomorrow" to lead the results', async () => (await firstResult(started)) === "Fresh start tomorrow", {
        timeoutMs: 30_000,
      });
    } catch (error) {
      // The sign-out step, which would end this session, does not run after a failure.
      await started.quit();
      throw error;
    }
  });

  suite.step('"Sign out" deletes the search\'s kept copies of the notes from the computer', async () => {
    const driver = again!;
    try {
      const held = await waitFor("the search to keep its entries and its searcher", async () => {
        const names = await keptSearchDatabases(driver);
        return KEPT_SEARCH_DATABASES.every((name) => names.includes(name)) ? names : undefined;
      }, { timeoutMs: 30_000 });
      assert.ok(await keptText(driver, "tomorrow"), `the kept entries hold the note's text (${held.join(", ")})`);
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await (await settingsItem(driver, "Sign out")).click();
      await waitFor("the sign-in screen", async () => (await driver.getCurrentUrl()).endsWith("/signin"), { timeoutMs: 30_000 });
      await waitFor("the kept search to be deleted", async () => (await keptSearchDatabases(driver)).length === 0, { timeoutMs: 30_000 });
      assert.equal(await keptText(driver, "tomorrow"), false, "no copy of the note's text is left in the local store");
    } finally {
      await driver.quit();
    }
  });
});

// The main screen from the keyboard and its note menu: Control+Shift+I switches to focus mode (and does not
// turn the editor's text italic), Control+Shift+E shows the menu as a sheet that a click on the backdrop
// hides, the layout survives a reload, Control+F and Control+K do nothing; "Copy as markdown" puts the export
// on the clipboard and a second "Download note" replaces the first file; a colleague's notes show under the
// member filter and "Clear" brings back one's own.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { nameFromEmail } from "../../packages/utils/src/strings.ts";
import { button, signUpWithPersonalWorkspace, visible, waitFor, withRunningApp, withLocalServices } from "../src/index.ts";
import {
  chord,
  colleagueDesktop,
  colleagueJoins,
  intoEditor,
  listedTitles,
  noteMenuItem,
  openNoteState,
  popoverOptions,
  typeKeys,
  writeNote,
} from "../src/mainscreen-people.ts";

/** The layout the main screen reports and the width the side menu takes now. */
function layoutNow(driver: WebDriver): Promise<{ layout: string; menuWidth: number; backdrop: boolean }> {
  return driver.executeScript(`
    const screen = document.querySelector('[data-testid="main-screen"]');
    const menu = document.querySelector('aside[aria-label="Side menu"]');
    return {
      layout: screen?.getAttribute("data-layout") ?? "",
      menuWidth: Math.round(menu?.getBoundingClientRect().width ?? -1),
      backdrop: !!document.querySelector('[data-testid="menu-backdrop"]'),
    };
  `);
}

/** Waits until the address carries these search parameters (null: absent) and the screen shows this layout. */
async function layoutReaches(
  driver: WebDriver,
  params: Record<string, string | null>,
  shown: { layout?: string; menuWidth: number; backdrop: boolean },
): Promise<void> {
  await waitFor(`the layout ${JSON.stringify({ ...params, ...shown })}`, async () => {
    const { search } = await openNoteState(driver);
    if (Object.entries(params).some(([key, value]) => search.get(key) !== value)) return false;
    const now = await layoutNow(driver);
    return (shown.layout === undefined || now.layout === shown.layout) && now.menuWidth === shown.menuWidth && now.backdrop === shown.backdrop;
  });
}

/** The member filter's button in the notes list's header, once it shows this label. */
const memberFilter = (driver: WebDriver, label: string) => visible(driver, '[role="tabpanel"] button', label, 60_000);

/** Waits until the notes list's titles satisfy `wanted`; a failure names the titles last listed. */
async function listReaches(driver: WebDriver, what: string, wanted: (titles: string[]) => boolean): Promise<void> {
  let last: string[] = [];
  await waitFor(
    `the list to show ${what}`,
    async () => wanted((last = await listedTitles(driver))),
    { timeoutMs: 60_000 },
  ).catch((error: Error) => {
    throw new Error(`${error.message}; listed: ${JSON.stringify(last)}`);
  });
}

/** Searches the open member picker for `text` and chooses the one entry left with Enter. */
async function chooseMember(driver: WebDriver, text: string): Promise<void> {
  const search = await visible(driver, 'input[placeholder="Search members..."]');
  await driver.executeScript('arguments[0].select();', search);
  await search.sendKeys(text);
  await waitFor(`only "${text}" to be offered`, async () => {
    const offered = await popoverOptions(driver);
    return offered.length === 1 && offered[0]!.startsWith(text);
  });
  await search.sendKeys(Key.ENTER);
}

describe("Main screen keys, note export and the member filter", () => {
  withLocalServices("main-keys");
  const suite = withRunningApp("main-screen-keys");
  const colleague = colleagueDesktop("main-screen-keys-colleague");
  const stamp = Date.now();
  const ownerEmail = `keys.owner.${stamp}@example.com`;
  const colleagueEmail = `keys.colleague.${stamp}@example.com`;
  // The name the colleague's sign-up gives them, as the member picker lists it.
  const colleagueName = nameFromEmail(colleagueEmail);
  let workspaceId = "";
  let copied = "";

  suite.step("a colleague signs up on another machine", () => colleague.signUp(colleagueEmail));

  suite.step("a new user lands on a note of a new personal workspace", async ({ driver }) => {
    workspaceId = await signUpWithPersonalWorkspace(driver, ownerEmail);
    await visible(driver, '[data-testid="note-panel"] .ProseMirror', undefined, 30_000);
    // An 800-pixel window is narrower than the journal's breakpoint with the menu mounted: the panels slide.
    await layoutReaches(driver, { mode: null, menu: null }, { layout: "slide", menuWidth: 360, backdrop: false });
  });

  suite.step("Control+Shift+I in the editor switches to focus mode and does not make the text italic", async ({ driver }) => {
    await writeNote(driver, "Layout check");
    await intoEditor(driver);
    await chord(driver, "i", true);
    await layoutReaches(driver, { mode: "focus", menu: "hidden" }, { layout: "focus", menuWidth: 0, backdrop: false });
    await typeKeys(driver, Key.END, " plain");
    const html = await waitFor("the typed text in the editor", async () => {
      const inner = await (await visible(driver, '[data-testid="note-panel"] .ProseMirror')).getAttribute("innerHTML");
      return inner?.includes("plain") ? inner : undefined;
    });
    assert.doesNotMatch(html, /<em>|<i>/, "the chord belongs to the workspace, not to the editor's italic");
  });

  suite.step("Control+Shift+E in focus mode shows the menu as a sheet; a click on the backdrop hides it", async ({ driver }) => {
    await chord(driver, "e", true);
    await layoutReaches(driver, { mode: "focus", menu: "sheet" }, { layout: "focus", menuWidth: 360, backdrop: true });
    await (await visible(driver, '[data-testid="menu-backdrop"]')).click();
    await layoutReaches(driver, { mode: "focus", menu: "hidden" }, { layout: "focus", menuWidth: 0, backdrop: false });
  });

  suite.step("the focus layout survives a reload; Control+Shift+I brings the journal back with its menu", async ({ driver }) => {
    const before = await openNoteState(driver);
    await driver.navigate().refresh();
    await visible(driver, '[data-testid="note-panel"] .ProseMirror', undefined, 30_000);
    await layoutReaches(driver, { mode: "focus", menu: "hidden" }, { layout: "focus", menuWidth: 0, backdrop: false });
    assert.equal((await openNoteState(driver)).entryId, before.entryId, "the same note is open");
    await intoEditor(driver);
    await chord(driver, "i", true);
    await layoutReaches(driver, { mode: "journal", menu: "mounted" }, { layout: "slide", menuWidth: 360, backdrop: false });
  });

  suite.step("Control+F and Control+K do nothing, and the page's own handling of them is prevented", async ({ driver }) => {
    // A listener ahead of every other one keeps the key events, to read afterwards whether their default was cancelled.
    await driver.executeScript(`
      window.__keyEvents = [];
      window.addEventListener("keydown", (event) => { if (event.code.startsWith("Key")) window.__keyEvents.push(event); }, true);
    `);
    await intoEditor(driver);
    const before = await driver.getCurrentUrl();
    for (const key of ["f", "k"]) await chord(driver, key);
    const seen = await waitFor("both presses to reach the page", async () => {
      const events = await driver.executeScript<Array<{ code: string; prevented: boolean }>>(
        "return window.__keyEvents.map((e) => ({ code: e.code, prevented: e.defaultPrevented }));",
      );
      return events.length >= 2 ? events : undefined;
    });
    assert.deepEqual(seen, [
      { code: "KeyF", prevented: true },
      { code: "KeyK", prevented: true },
    ]);
    assert.equal(await driver.getCurrentUrl(), before, "the address does not change");
    assert.equal((await driver.findElements(By.css('[role="dialog"]'))).length, 0, "no dialog opens");
  });

  suite.step('"Copy as markdown" puts the note\'s export on the clipboard', async ({ driver }) => {
    await writeNote(driver, "Weekly sync", "Agenda");
    await waitFor("the body to be stored", () =>
      driver.executeScript<boolean>(
        `return [...document.querySelectorAll('[role="link"][data-entry-id] p')].some((p) => p.textContent.includes("Agenda"))`,
      ),
    );
    await noteMenuItem(driver, "Copy as markdown");
    // Paste into a plain text field of the page, as a person would to see what was copied.
    await driver.executeScript(`
      const field = document.createElement("textarea");
      field.id = "clipboard-probe";
      field.style.cssText = "position:fixed;left:8px;top:8px;width:300px;height:120px;z-index:1000";
      document.body.append(field);
    `);
    await waitFor("the copy to reach the clipboard", async () => {
      const field = await driver.findElement(By.id("clipboard-probe"));
      await driver.executeScript('arguments[0].value = ""; arguments[0].focus();', field);
      await chord(driver, "v");
      copied = (await field.getAttribute("value")) ?? "";
      return copied.startsWith("---");
    });
    await driver.executeScript('document.getElementById("clipboard-probe").remove();');
    assert.match(copied, /^---\ntitle: Weekly sync\ncreated_at: '\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z'\n\n---\n# Weekly sync\n\nAgenda$/);
  });

  suite.step('"Download note" writes the same text; a second download replaces the file', async (app) => {
    const downloads = path.join(app.run.folders.home, "Downloads");
    const file = path.join(downloads, "weekly_sync.md");
    fs.rmSync(file, { force: true });
    await noteMenuItem(app.driver, "Download note");
    const first = await waitFor("the file to be written", () => (fs.existsSync(file) ? fs.readFileSync(file, "utf8") : undefined));
    assert.equal(first, copied);

    await intoEditor(app.driver);
    await chord(app.driver, Key.END);
    await typeKeys(app.driver, " and minutes");
    await waitFor("the longer body to be stored", () =>
      app.driver.executeScript<boolean>(
        `return [...document.querySelectorAll('[role="link"][data-entry-id] p')].some((p) => p.textContent.includes("Agenda and minutes"))`,
      ),
    );
    await noteMenuItem(app.driver, "Download note");
    const second = await waitFor("the file to be replaced", () => {
      const text = fs.readFileSync(file, "utf8");
      return text !== first ? text : undefined;
    });
    assert.equal(second, first.replace(/Agenda$/, "Agenda and minutes"));
    assert.deepEqual(fs.readdirSync(downloads).filter((name) => name.startsWith("weekly_sync")), ["weekly_sync.md"], "no numbered copy");
  });

  suite.step("a colleague joins the workspace and writes a note there", async ({ driver }) => {
    await colleagueJoins(driver, colleague.driver, {
      colleagueEmail,
      workspaceId,
      workspaceName: `${nameFromEmail(ownerEmail)} - personal`,
    });
    await writeNote(colleague.driver, "Colleague plan", "Their agenda");
  });

  suite.step('the member filter lists the colleague\'s notes; "Select All" lists everyone\'s; "Clear" restores mine', async ({ driver }) => {
    await (await memberFilter(driver, "My notes")).click();
    await chooseMember(driver, colleagueName);
    // The colleague's notes: the one they wrote (and the introduction their first visit made), none of mine.
    await listReaches(
      driver,
      "only the colleague's notes",
      (titles) => titles.includes("Colleague plan") && !titles.includes("Weekly sync") && !titles.includes("Layout check plain"),
    );
    await memberFilter(driver, "User filter (1)");

    // With the colleague already chosen, "Select All" adds the rest and keeps the colleague.
    await chooseMember(driver, "Select All");
    await memberFilter(driver, "All notes");
    await listReaches(driver, "everyone's notes", (titles) => titles.includes("Colleague plan") && titles.includes("Weekly sync"));
    await driver.actions({ async: true }).sendKeys(Key.ESCAPE).perform();

    await (await button(driver, "Clear")).click();
    await memberFilter(driver, "My notes");
    await listReaches(driver, "my own notes", (titles) => titles.includes("Weekly sync") && !titles.includes("Colleague plan"));
    assert.equal((await driver.findElements(By.xpath("//button[normalize-space(.)='Clear']"))).length, 0, '"Clear" goes with the filter');
  });
});

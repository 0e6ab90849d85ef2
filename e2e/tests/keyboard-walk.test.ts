// The program from the keyboard alone, once signed in: Tab, Enter and Escape (with typing, the arrows in the
// side menu's tab row and Control+Enter to store a todo item) create a note from
// the header, tag it through the note's "+", open the tag's dialog from the badge and close it again, open the
// note from its card in the notes list and another one from "Open note", and write a todo item and expand it.
// No step after the sign-up clicks; every control Tab lands on is drawn, and the header is met in the order
// it is drawn.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { Key, type WebDriver } from "selenium-webdriver";
import { signUpWithPersonalWorkspace, visible, waitFor, withLocalServices, withRunningApp } from "../src/index.ts";
import { chord, noteReads, typeKeys } from "../src/editor-notes.ts";
import { focusComesTo, focusedControl, tabTo, type FocusedControl } from "../src/keyboard.ts";
import { listedTitles, openNoteState } from "../src/mainscreen-people.ts";
import { listedTodoNames, noteBadges } from "../src/org-steps.ts";

const FIRST = "Keyboard walk";
const SECOND = "Second page";
const TAG = "Errands";
const TODO = "Call the bank";

const isEditor = (control: FocusedControl) => control.inside.notePanel && control.role === "textbox";
const named = (name: string, role?: string) => (control: FocusedControl) =>
  control.name === name && (role === undefined || control.role === role || control.tag === role);
const startsWith = (prefix: string) => (control: FocusedControl) => control.name.startsWith(prefix);

/** Presses Enter on what has the focus. */
const enter = (driver: WebDriver) => typeKeys(driver, Key.ENTER);

/** Waits until the address names a note other than `before`; resolves to its id. */
function anotherNoteOpens(driver: WebDriver, before: string): Promise<string> {
  return waitFor("another note to open", async () => {
    const { entryId } = await openNoteState(driver);
    return entryId && entryId !== before ? entryId : undefined;
  });
}

/** What the header's controls are called, with the key caps of their shortcuts left off. */
const HEADER_LABELS = ["Settings", "Focus mode", "Journal mode", "Focus Chat", "Focus Note", "Open Note", "New Note", "Focus App", "Invitations"];
const headerLabel = (control: FocusedControl) => HEADER_LABELS.find((label) => control.name.startsWith(label)) ?? control.name;

/**
 * "New Note" in the header, reached with Tab from where the focus is; then the title and a line typed into the
 * new note. Resolves to the note's id and the header's controls Tab passed, by label.
 */
async function newNoteFromHeader(driver: WebDriver, title: string, body: string): Promise<{ id: string; header: string[] }> {
  const before = (await openNoteState(driver)).entryId;
  const passed = await tabTo(driver, 'the header\'s "New Note"', (c) => c.inside.header && startsWith("New Note")(c), { limit: 120 });
  await enter(driver);
  const id = await anotherNoteOpens(driver, before);
  await noteReads(driver, [""], "the new note's empty editor", 30_000);
  // The editor takes the focus by itself when the note panel comes into focus; otherwise Tab goes there.
  await new Promise((resolve) => setTimeout(resolve, 500));
  if (!isEditor(await focusedControl(driver))) await tabTo(driver, "the new note's editor", isEditor, { limit: 120 });
  await typeKeys(driver, `# ${title}`, Key.ENTER, body);
  await noteReads(driver, [title, body], `"${title}" to be written`);
  await waitFor(`"${title}" to lead the notes list`, async () => (await listedTitles(driver))[0] === title, { timeoutMs: 30_000 });
  return { id, header: passed.filter((c) => c.inside.header).map(headerLabel) };
}

describe("The program from the keyboard alone", () => {
  withLocalServices("keyboard-walk");
  const suite = withRunningApp("keyboard-walk");
  const email = `keys.walk.${Date.now()}@example.com`;
  let firstId = "";
  let secondId = "";

  suite.step("a new user signs up and lands on the first note", async ({ driver }) => {
    await signUpWithPersonalWorkspace(driver, email);
    await visible(driver, '[data-testid="note-panel"] .ProseMirror', undefined, 30_000);
  });

  suite.step('Tab reaches the header in the order it is drawn, and its "New Note" makes a note to write in', async ({ driver }) => {
    const made = await newNoteFromHeader(driver, FIRST, "Typed without a mouse");
    firstId = made.id;
    // Left to right: the settings menu, then the workspace's buttons.
    assert.deepEqual(made.header, ["Settings", "Focus mode", "Focus Chat", "Open Note", "New Note"]);
  });

  suite.step(`the note's "+" opens "Add tag", where Enter creates "${TAG}" and Escape closes the picker`, async ({ driver }) => {
    await tabTo(driver, 'the note\'s "+"', (c) => c.inside.notePanel && c.name === "Add relation");
    await tabTo(driver, '"Add tag"', named("Add tag", "button"));
    await enter(driver);
    await focusComesTo(driver, "the picker's search field", (c) => c.tag === "input" && c.inside.dialog);
    await typeKeys(driver, TAG, Key.ENTER);
    await waitFor(`the "${TAG}" badge under the note`, async () => (await noteBadges(driver)).join() === TAG);
    await typeKeys(driver, Key.ESCAPE);
    await waitFor("the picker to close", () => driver.executeScript<boolean>("return !document.querySelector('[cmdk-input]');"));
    // Focus goes back to the picker's trigger.
    await focusComesTo(driver, '"Add tag"', named("Add tag", "button"));
  });

  suite.step("Enter on the badge opens the tag's dialog; Escape closes it and gives the focus back to the badge", async ({ driver }) => {
    await tabTo(driver, `the "${TAG}" badge`, (c) => c.inside.notePanel && named(TAG, "button")(c), { backwards: true });
    await enter(driver);
    await waitFor("the tag's dialog", async () => (await openNoteState(driver)).search.get("tagId") !== null);
    await focusComesTo(driver, "a place in the dialog", (c) => c.inside.dialog);
    await typeKeys(driver, Key.ESCAPE);
    await waitFor("the dialog to close", async () => (await openNoteState(driver)).search.get("tagId") === null);
    await focusComesTo(driver, `the "${TAG}" badge`, (c) => c.inside.notePanel && named(TAG, "button")(c));
  });

  suite.step("a second note, made from the header as well", async ({ driver }) => {
    secondId = (await newNoteFromHeader(driver, SECOND, "Another page")).id;
  });

  suite.step(`the notes list's card of "${FIRST}" takes the focus and opens its note with Enter`, async ({ driver }) => {
    await tabTo(driver, `the card of "${FIRST}"`, (c) => c.inside.tabPanel && c.role === "link" && c.name.startsWith(FIRST), { limit: 120 });
    await enter(driver);
    await waitFor(`"${FIRST}" to open`, async () => (await openNoteState(driver)).entryId === firstId);
    await noteReads(driver, [FIRST, "Typed without a mouse"], "the first note's text");
    assert.deepEqual(await noteBadges(driver), [TAG]);
  });

  suite.step(`"Open Note" in the header searches for "${SECOND}", and Enter opens it`, async ({ driver }) => {
    await tabTo(driver, 'the header\'s "Open Note"', (c) => c.inside.header && startsWith("Open Note")(c), { limit: 120 });
    await enter(driver);
    await focusComesTo(driver, "the search field of Open note", (c) => c.tag === "input" && c.inside.dialog);
    await typeKeys(driver, "Second");
    await waitFor(`"${SECOND}" first among the results`, () =>
      driver.executeScript<boolean>(`return document.querySelector("[cmdk-item]")?.textContent.includes(arguments[0]) === true;`, SECOND),
    );
    await enter(driver);
    await waitFor(`"${SECOND}" to open`, async () => (await openNoteState(driver)).entryId === secondId);
    await noteReads(driver, [SECOND, "Another page"], "the second note's text");
  });

  suite.step(`a todo item written in the "Todo Items" tab expands from the keyboard`, async ({ driver }) => {
    // The tab row is one stop for Tab; the arrow keys choose among its tabs.
    await tabTo(driver, "the side menu's tabs", (c) => c.role === "tab", { limit: 120 });
    await typeKeys(driver, Key.ARROW_RIGHT, Key.ARROW_RIGHT);
    await focusComesTo(driver, 'the "Todo Items" tab', named("Todo Items", "tab"));
    await waitFor("the todo tab", async () => (await openNoteState(driver)).search.get("menuTab") === "todos");
    await tabTo(driver, '"New Todo Item"', named("New Todo Item", "button"));
    await enter(driver);
    await focusComesTo(driver, "the new item's editor", (c) => c.inside.tabPanel && c.role === "textbox");
    await typeKeys(driver, `${TODO}. Before noon`);
    await chord(driver, Key.ENTER);
    await waitFor(`"${TODO}" to be listed`, async () => (await listedTodoNames(driver)).join() === TODO, { timeoutMs: 30_000 });

    const expander = `Show the content of ${TODO}`;
    await tabTo(driver, "the item's expander", named(expander, "button"));
    const state = () =>
      driver.executeScript<string | null>(
        `return document.querySelector('[role="tabpanel"] button[aria-label="' + arguments[0] + '"]')?.getAttribute("aria-expanded");`,
        expander,
      );
    assert.equal(await state(), "false");
    await enter(driver);
    await waitFor("the item to expand", async () => (await state()) === "true");
    await visible(driver, '[role="tabpanel"] button', "New Sub Item");
    // The expanded content's editor takes the focus; back on the expander, Enter folds the item again.
    await focusComesTo(driver, "the item's content editor", (c) => c.inside.tabPanel && c.role === "textbox");
    await tabTo(driver, "the item's expander", named(expander, "button"), { backwards: true });
    await enter(driver);
    await waitFor("the item to fold again", async () => (await state()) === "false");
  });
});

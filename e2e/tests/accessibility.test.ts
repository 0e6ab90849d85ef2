// axe-core in the real program, on each screen a person meets: sign-in, workspace creation, the main screen
// with a note's badges, a picker offering to create what was typed, focus mode, Open note, a tag's dialog, the
// collections and todo tabs, the chat with an answer (read out through its polite live region) and the settings
// menu. Nothing serious or critical may be found but the contrast shortfalls of the theme's own colours, each
// accepted on the elements that draw it and no others.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import {
  button,
  createPersonalWorkspace,
  settingsItem,
  signUpWithCode,
  visible,
  waitFor,
  withLocalServices,
  withRunningApp,
} from "../src/index.ts";
import { assertNoSeriousFindings, injectAxe, seriousFindings, type AcceptedContrast } from "../src/accessibility.ts";
import { answerHolding, askAssistant } from "../src/chat-column.ts";
import { chord, inPopover, openNoteState, pointAndClick, popoverOptions, typeKeys, writeNote } from "../src/mainscreen-people.ts";
import {
  BADGE_NAME,
  chooseTab,
  closeDialog,
  createInPicker,
  listedTodoNames,
  noteBadges,
  openBadge,
  openPicker,
  toggleTreeNode,
} from "../src/org-steps.ts";

/** The theme's own colours where they fall short of the contrast minimum; nothing else is let through. */
const THEME_COLOURS: AcceptedContrast[] = [
  {
    what: "a destructive button: white on the destructive red of the dark theme (3.98:1)",
    selector: "button.bg-destructive",
    foreground: "#ffffff",
    background: "#fb1b13",
  },
  {
    what: 'the settings menu\'s "Version:" in the menu\'s purple on its dark grey (3.67:1)',
    selector: '[role="menuitem"] > span.text-purple-500',
    foreground: "#ad46ff",
    background: "#262626",
  },
  {
    what: "a tag's name in the tag's own colour on a tint of it, as its badge draws it",
    selector: BADGE_NAME,
    foreground: "own",
    ownColourFrom: "[data-object-badge]",
  },
  {
    what: "a tag's name field in its dialog, written in the tag's colour on the dialog's background",
    selector: '[role="dialog"] input[aria-label="Name"]',
    foreground: "own",
    ownColourFrom: 'input[aria-label="Name"]',
  },
];

/**
 * The side menu's headings, buttons and note cards that come nearer than 4 px to the menu's left edge or to the
 * right edge of what is visible of it (the window's edge), with their distances.
 */
function crampedInSideMenu(driver: WebDriver): Promise<Array<{ text: string; left: number; right: number }>> {
  return driver.executeScript(`
    const menu = document.querySelector('aside[aria-label="Side menu"]').getBoundingClientRect();
    const right = Math.min(menu.right, innerWidth);
    return [...document.querySelectorAll('[role="tabpanel"] h2, [role="tabpanel"] button, [role="tabpanel"] [role="link"], [role="tablist"]')]
      .map((element) => ({ text: element.textContent.trim().slice(0, 30), box: element.getBoundingClientRect() }))
      .filter(({ box }) => box.width > 0)
      .map(({ text, box }) => ({ text, left: Math.round(box.left - menu.left), right: Math.round(right - box.right) }))
      .filter(({ left, right }) => left < 4 || right < 4);
  `);
}

const TAG = "Work";
const COLLECTION = "Reading list";
const TODO = "Buy milk";

describe("Accessibility of the program's screens", () => {
  withLocalServices("accessibility");
  const suite = withRunningApp("accessibility");
  const email = `a11y.${Date.now()}@example.com`;
  const check = (driver: WebDriver, where: string) =>
    assertNoSeriousFindings(driver, where, THEME_COLOURS);

  suite.step("axe runs in the page, put there through the driver, and finds a fault put there", async ({ driver }) => {
    await visible(driver, 'input[placeholder="Email"]', undefined, 30_000);
    assert.match(await injectAxe(driver), /^4\./);
    // A button without a name is a critical fault; the check must see it, then it goes again.
    await driver.executeScript(`
      const probe = document.createElement("button");
      probe.id = "axe-probe";
      document.body.append(probe);
    `);
    const findings = await seriousFindings(driver, THEME_COLOURS);
    await driver.executeScript('document.getElementById("axe-probe").remove();');
    const names = findings.find((finding) => finding.id === "button-name");
    assert.deepEqual(names?.nodes.map((node) => node.target.join(" ")), ["#axe-probe"]);
  });

  suite.step("the sign-in screen", ({ driver }) => check(driver, "the sign-in screen"));

  suite.step("the workspace creation screen", async ({ driver }) => {
    await signUpWithCode(driver, email);
    const submit = await visible(driver, 'button[type="submit"]');
    await waitFor("the form to take its name", () => submit.isEnabled());
    await check(driver, "the workspace creation screen");
  });

  suite.step("the main screen with a note's tag, collection and todo item", async ({ driver }) => {
    await createPersonalWorkspace(driver);
    await visible(driver, '[data-testid="note-panel"] .ProseMirror', undefined, 30_000);
    await writeNote(driver, "Accessibility plan", "Screens and keys");
    await createInPicker(driver, "Add tag", TAG, `Create tag "${TAG}"`);
    await createInPicker(driver, "Add to Collection", COLLECTION, `Create collection "${COLLECTION}"`);
    await chooseTab(driver, "Todo Items");
    await (await button(driver, "New Todo Item")).click();
    await (await visible(driver, '[role="tabpanel"] .ProseMirror')).click();
    await typeKeys(driver, `${TODO}. Then eggs`);
    await chord(driver, Key.ENTER);
    await waitFor(`"${TODO}" to be listed`, async () => (await listedTodoNames(driver)).join() === TODO, { timeoutMs: 30_000 });
    const input = await openPicker(driver, "Add to Todo Item");
    await input.sendKeys(TODO);
    await inPopover(driver, '[role="option"]', TODO);
    await input.sendKeys(Key.ENTER);
    await waitFor("the todo item's badge", async () => (await noteBadges(driver)).join() === [TAG, COLLECTION, TODO].join());
    await input.sendKeys(Key.ESCAPE);
    await chooseTab(driver, "Notes");
    await check(driver, "the main screen with badges under the note and on its card");
    assert.deepEqual(await crampedInSideMenu(driver), [], "the notes list stands clear of the menu's edges");
  });

  suite.step("a picker offering to create what was typed", async ({ driver }) => {
    const input = await openPicker(driver, "Add tag");
    await input.sendKeys("Nothing like it");
    await inPopover(driver, "button", 'Create tag "Nothing like it"');
    assert.deepEqual(await popoverOptions(driver), [], "no row matches");
    await check(driver, "the tag picker with its create button");
    await input.sendKeys(Key.ESCAPE);
  });

  suite.step("focus mode", async ({ driver }) => {
    await chord(driver, "i", true);
    await waitFor("focus mode", async () => (await openNoteState(driver)).search.get("mode") === "focus");
    await check(driver, "focus mode");
    await chord(driver, "i", true);
    await waitFor("the journal", async () => (await openNoteState(driver)).search.get("mode") === "journal");
  });

  suite.step("Open note", async ({ driver }) => {
    await chord(driver, "p");
    const input = await visible(driver, 'input[placeholder="Select note"]');
    await input.sendKeys("Access");
    await waitFor("the note among the results", () =>
      driver.executeScript<boolean>('return [...document.querySelectorAll("[cmdk-item]")].some((i) => i.textContent.includes("Accessibility plan"));'),
    );
    await check(driver, "Open note");
    await input.sendKeys(Key.ESCAPE);
  });

  suite.step("a tag's dialog", async ({ driver }) => {
    await openBadge(driver, TAG, "tagId");
    await visible(driver, '[role="dialog"] h3', "Related Notes (1)", 30_000);
    await check(driver, "the tag's dialog");
    await closeDialog(driver, "tagId");
  });

  suite.step("the collections tab with a collection expanded", async ({ driver }) => {
    await chooseTab(driver, "Collections");
    await toggleTreeNode(driver, COLLECTION);
    await waitFor("the collection's note in the tree", () =>
      driver.executeScript<boolean>('return !!document.querySelector(\'[role="tabpanel"] a[role="link"]\');'),
    );
    await check(driver, "the collections tab");
    assert.deepEqual(await crampedInSideMenu(driver), [], "the tree stands clear of the menu's edges");
  });

  suite.step("the todo tab with an item expanded", async ({ driver }) => {
    await chooseTab(driver, "Todo Items");
    await pointAndClick(driver, await visible(driver, `[role="tabpanel"] button[aria-expanded="false"]`));
    await visible(driver, '[role="tabpanel"] button', "New Sub Item");
    await check(driver, "the todo tab");
    assert.deepEqual(await crampedInSideMenu(driver), [], "the todo items stand clear of the menu's edges");
  });

  suite.step("the chat with an answer, which comes into its polite live region", async ({ driver }) => {
    const strip = await waitFor("the Show Chat strip", async () => (await driver.findElements(By.xpath("//button[normalize-space()='Show Chat']")))[0]);
    await strip.click();
    // A region is read out when its content changes: it must be there before the answer comes.
    await visible(driver, "h3", "Start a conversation", 30_000);
    await driver.executeScript('window.__messagesRegion = document.querySelector(\'[role="log"][aria-live="polite"]\');');
    await askAssistant(driver, "Create a note titled Birthday plans");
    await answerHolding(driver, "I created the note Birthday plans.");
    const region = await driver.executeScript<{ same: boolean; holdsAnswer: boolean; label: string | null }>(`
      const region = document.querySelector('[role="log"][aria-live="polite"]');
      const answers = document.querySelectorAll('[data-role="assistant"]');
      return {
        same: !!region && region === window.__messagesRegion,
        holdsAnswer: !!region && answers.length > 0 && region.contains(answers[answers.length - 1]),
        label: region && region.getAttribute("aria-label"),
      };
    `);
    assert.deepEqual(region, { same: true, holdsAnswer: true, label: "Messages" });
    await check(driver, "the chat with an answer");
  });

  suite.step("the settings menu", async ({ driver }) => {
    await settingsItem(driver, "Workspaces");
    await check(driver, "the settings menu");
    await driver.actions({ async: true }).sendKeys(Key.ESCAPE).perform();
    await waitFor("the menu to close", async () => (await driver.findElements(By.css('[role="menu"]'))).length === 0);
  });
});

// What the organisation suites read and do beyond the screens: the badges and cards a person looks at, and
// the one change the screens never make (a collection inside another), made through the workspace's own
// operations in the page as another client of the same workspace would.
import { By, Key, type WebDriver, type WebElement } from "selenium-webdriver";
import { inPopover, openNoteState, pointAndClick, shownIn } from "./mainscreen-people.ts";
import { visible } from "./ui.ts";
import { waitFor } from "./wait.ts";

/** The name on an object's badge: the button that opens it, or the plain name of a picker's row. */
export const BADGE_NAME = "[data-object-badge] [data-badge-name]";

/** A node of the collection tree: the button that expands it (pickers' and dialogs' triggers are not nodes). */
const TREE_NODE = "button[aria-expanded]:not([aria-haspopup])";

/** The names on the badges under the open note, in their order. */
export function noteBadges(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(
    `return [...document.querySelectorAll(arguments[0])].map((s) => s.textContent);`,
    `[data-testid="note-panel"] ${BADGE_NAME}`,
  );
}

/** The names on the badges of the notes list's card titled `title`; null while there is no such card. */
export function cardBadges(driver: WebDriver, title: string): Promise<string[] | null> {
  return driver.executeScript<string[] | null>(
    `for (const card of document.querySelectorAll('[role="tabpanel"] [role="link"][data-entry-id]')) {
       if (card.querySelector("span")?.textContent !== arguments[0]) continue;
       return [...card.querySelectorAll(arguments[1])].map((s) => s.textContent);
     }
     return null;`,
    title,
    BADGE_NAME,
  );
}

/**
 * Whether every badge named `name` inside `scope` is drawn struck through; null while there is none.
 */
export function badgesStruckThrough(driver: WebDriver, scope: string, name: string): Promise<boolean | null> {
  return driver.executeScript<boolean | null>(
    `const names = [...document.querySelectorAll(arguments[0] + " " + arguments[2])]
       .filter((s) => s.textContent === arguments[1]);
     if (names.length === 0) return null;
     return names.every((s) => getComputedStyle(s).textDecorationLine.includes("line-through"));`,
    scope,
    name,
    BADGE_NAME,
  );
}

/** The titles of the note cards an open dialog shows, top to bottom. */
export function dialogCardTitles(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`
    return [...document.querySelectorAll('[role="dialog"] [role="link"]')].map((card) => card.querySelector("span")?.textContent ?? "");
  `);
}

/**
 * The names of the collection tree's nodes shown in the side menu now. Collapsed nodes show nothing of their
 * children, so with every node collapsed these are the top-level collections.
 */
export function treeNodeNames(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`
    return [...document.querySelectorAll('[role="tabpanel"] ' + arguments[0])].map((b) => b.textContent.trim());
  `, TREE_NODE);
}

/** Expands (or collapses) the tree node named `name` in the side menu. */
export async function toggleTreeNode(driver: WebDriver, name: string): Promise<void> {
  await pointAndClick(driver, await shownIn(driver, '[role="tabpanel"]', TREE_NODE, name));
}

/** The titles of the notes the expanded collection nodes list, top to bottom. */
export function treeNoteTitles(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`
    return [...document.querySelectorAll('[role="tabpanel"] a[role="link"]')].map((a) => a.textContent.trim());
  `);
}

/**
 * Creates the collection `name` inside the collection `parentId` with the workspace's operations that the
 * page holds (its query cache, found from the React tree); resolves to the new collection's id.
 */
export async function createChildCollection(driver: WebDriver, workspaceId: string, name: string, parentId: string): Promise<string> {
  const result = await driver.executeAsyncScript<{ id?: string; error?: string }>(
    `const [workspaceId, name, parentCollectionId, done] = arguments;
     try {
       const root = document.querySelector('[data-testid="note-panel"]');
       const key = root && Object.keys(root).find((k) => k.startsWith("__reactFiber$"));
       let fiber = key ? root[key] : null;
       while (fiber && !fiber.memoizedProps?.client?.getQueryCache) fiber = fiber.return;
       if (!fiber) return done({ error: "no query cache in the page" });
       const [query] = fiber.memoizedProps.client.getQueryCache().findAll({ queryKey: ["workspace-actions", workspaceId] });
       const actions = query?.state.data;
       if (!actions) return done({ error: "the workspace's operations have not loaded" });
       Promise.resolve(actions.createNewCollection({ name, parentCollectionId })).then(
         (id) => done({ id }),
         (error) => done({ error: String(error) }),
       );
     } catch (error) {
       done({ error: String(error) });
     }`,
    workspaceId,
    name,
    parentId,
  );
  if (!result.id) throw new Error(`creating the collection "${name}" failed: ${result.error}`);
  return result.id;
}

/** Hovers over the "+" under the note and opens one of the pickers that slide in. */
export async function openPicker(driver: WebDriver, label: "Add tag" | "Add to Collection" | "Add to Todo Item"): Promise<WebElement> {
  const plus = await visible(driver, '[data-testid="note-panel"] button[aria-label="Add relation"]');
  await driver.actions({ async: true }).move({ origin: plus }).perform();
  const trigger = await visible(driver, '[data-testid="note-panel"] button', label);
  await driver.actions({ async: true }).move({ origin: trigger }).click().perform();
  return visible(driver, '[role="dialog"] input[cmdk-input]');
}

/** Types into a picker's search field and presses its create button. */
export async function createInPicker(driver: WebDriver, label: Parameters<typeof openPicker>[1], name: string, createLabel: string): Promise<void> {
  const input = await openPicker(driver, label);
  await input.sendKeys(name);
  await pointAndClick(driver, await inPopover(driver, "button", createLabel));
  await waitFor(`the "${name}" badge under the note`, async () => (await noteBadges(driver)).includes(name));
  await input.sendKeys(Key.ESCAPE);
  await waitFor("the picker to close", async () => (await driver.findElements(By.css("[cmdk-input]"))).length === 0);
}

/** Clicks a badge under the note; resolves once its dialog shows the name, to the parameter the address got. */
export async function openBadge(driver: WebDriver, name: string, param: string): Promise<string> {
  // The name, not the checkbox a todo item's badge holds.
  await pointAndClick(driver, await shownIn(driver, '[data-testid="note-panel"]', BADGE_NAME, name));
  return dialogShows(driver, name, param);
}

/** Waits for the one dialog to show the object's name while the address carries `param`; resolves to its value. */
export async function dialogShows(driver: WebDriver, name: string, param: string): Promise<string> {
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

export async function closeDialog(driver: WebDriver, param: string): Promise<void> {
  await driver.actions({ async: true }).sendKeys(Key.ESCAPE).perform();
  await waitFor("the dialog to close", async () => (await openNoteState(driver)).search.get(param) === null);
  // The address changes first; until the dialog has gone from the page, it still takes the pointer's presses.
  await waitFor("the dialog to leave the page", async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0);
}

/** The names of the todo items listed in the "Todo Items" tab. */
export function listedTodoNames(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`
    return [...document.querySelectorAll('[role="tabpanel"] input[aria-label="Name"]')].map((field) => field.value);
  `);
}

export async function chooseTab(driver: WebDriver, name: "Notes" | "Collections" | "Todo Items"): Promise<void> {
  await (await visible(driver, '[role="tab"]', name)).click();
  await waitFor(`the "${name}" tab to show`, () =>
    driver.executeScript<boolean>(
      `return document.querySelector('[role="tab"][data-state="active"]')?.textContent.trim() === arguments[0];`,
      name,
    ),
  );
}

/** Opens a note from its card in the "Notes" tab. */
export async function openFromNotesList(driver: WebDriver, title: string, entryId: string): Promise<void> {
  await chooseTab(driver, "Notes");
  const card = await shownIn(driver, '[role="tabpanel"]', '[role="link"][data-entry-id] > div > span:first-child', title, 30_000);
  await pointAndClick(driver, card);
  await waitFor(`"${title}" to open`, async () => (await openNoteState(driver)).entryId === entryId);
}

// What the organisation suites read and do beyond the screens: the badges and cards a person looks at, and
// the one change the screens never make (a collection inside another), made through the workspace's own
// operations in the page as another client of the same workspace would.
import type { WebDriver } from "selenium-webdriver";
import { pointAndClick, shownIn } from "./mainscreen-people.ts";

/** A node of the collection tree: the button that expands it (pickers' and dialogs' triggers are not nodes). */
const TREE_NODE = "button[aria-expanded]:not([aria-haspopup])";

/** The names on the badges under the open note, in their order. */
export function noteBadges(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`
    return [...document.querySelectorAll('[data-testid="note-panel"] [role="button"] > span')].map((s) => s.textContent);
  `);
}

/** The names on the badges of the notes list's card titled `title`; null while there is no such card. */
export function cardBadges(driver: WebDriver, title: string): Promise<string[] | null> {
  return driver.executeScript<string[] | null>(
    `for (const card of document.querySelectorAll('[role="tabpanel"] [role="link"][data-entry-id]')) {
       if (card.querySelector("span")?.textContent !== arguments[0]) continue;
       return [...card.querySelectorAll('[role="button"] > span')].map((s) => s.textContent);
     }
     return null;`,
    title,
  );
}

/**
 * Whether every badge named `name` inside `scope` is drawn struck through; null while there is none.
 */
export function badgesStruckThrough(driver: WebDriver, scope: string, name: string): Promise<boolean | null> {
  return driver.executeScript<boolean | null>(
    `const names = [...document.querySelectorAll(arguments[0] + ' [role="button"] > span')]
       .filter((s) => s.textContent === arguments[1]);
     if (names.length === 0) return null;
     return names.every((s) => getComputedStyle(s).textDecorationLine.includes("line-through"));`,
    scope,
    name,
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

// What the main-screen suites share: key chords, the notes list, the open note, and a
// colleague who joins the workspace on a second desktop through an invitation, as two people would.
import fs from "node:fs";
import path from "node:path";
import { after, before } from "node:test";
import { By, Key, type WebDriver, type WebElement } from "selenium-webdriver";
import { RunningApp } from "./app.ts";
import { repoRoot, servicesMode } from "./config.ts";
import { startLocalServices } from "./local-services.ts";
import { button, pageUrl, shownToast, signUpWithPersonalWorkspace, visible, waitForPath } from "./ui.ts";
import { chord, openWorkspaces, pendingInvitation, typeKeys } from "./editor-notes.ts";
import { waitFor } from "./wait.ts";

export { chord, typeKeys };


/** Call inside `describe`: a colleague's program on a desktop of its own, stopped after the suite. */
export function colleagueDesktop(label: string) {
  let app: RunningApp | undefined;
  after(async () => {
    await app?.stop();
  });
  return {
    /** Starts the program and signs the address up with a personal workspace of its own. */
    async signUp(email: string): Promise<void> {
      app = await RunningApp.launch(label);
      await signUpWithPersonalWorkspace(app.driver, email);
    },
    get driver(): WebDriver {
      if (!app) throw new Error("the colleague's program did not start");
      return app.driver;
    },
  };
}


/** The note open in the main screen and the search parameters. */
export async function openNoteState(driver: WebDriver): Promise<{ workspaceId: string; entryId: string; search: URLSearchParams }> {
  const url = await pageUrl(driver);
  const [, , workspaceId = "", entryId = ""] = url.pathname.split("/");
  return { workspaceId, entryId, search: url.searchParams };
}

/** Clicks into the open note's editor. */
export async function intoEditor(driver: WebDriver): Promise<WebElement> {
  const editor = await visible(driver, '[data-testid="note-panel"] .ProseMirror');
  await editor.click();
  return editor;
}

/** Creates a note with Control+Shift+N and waits until it is open; resolves to its id. */
export async function newNoteByKeys(driver: WebDriver): Promise<string> {
  const before = (await openNoteState(driver)).entryId;
  await chord(driver, "n", true);
  return waitFor("a new note to open", async () => {
    const { entryId } = await openNoteState(driver);
    return entryId && entryId !== before ? entryId : undefined;
  });
}

/**
 * The element of an open popover that matches `css` and whose text is `text`.
 */
export function inPopover(driver: WebDriver, css: string, text: string, timeoutMs = 20_000): Promise<WebElement> {
  return shownIn(driver, "[data-radix-popper-content-wrapper]", css, text, timeoutMs);
}

/**
 * The element inside a container (`scope`) that matches `css` and whose text is `text`, asked of the page. Use
 * it where the layout moves content with transforms (the main screen's panels, floating layers), which
 * WebDriver's visibility check does not follow.
 */
export function shownIn(driver: WebDriver, scope: string, css: string, text: string, timeoutMs = 20_000): Promise<WebElement> {
  return waitFor(
    `"${text}" (${scope} ${css})`,
    () =>
      driver.executeScript<WebElement | null>(
        `const [scope, css, text] = arguments;
         for (const container of document.querySelectorAll(scope))
           for (const element of container.querySelectorAll(css)) if (element.textContent.trim() === text) return element;
         return null;`,
        scope,
        css,
        text,
      ),
    { timeoutMs },
  );
}

/** The texts of the entries an open popover lists now. */
export function popoverOptions(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`
    return [...document.querySelectorAll('[data-radix-popper-content-wrapper] [role="option"]')].map((o) => o.textContent.trim());
  `);
}

/**
 * Moves the pointer onto the element and clicks there, as a person does, once the press would reach it: a dialog
 * still closing, or its dimmed page, takes a press on what lies under it without any error from the driver.
 */
export async function pointAndClick(driver: WebDriver, element: WebElement): Promise<void> {
  await waitFor(
    "nothing to lie over the element's centre",
    async () => {
      const over = await driver.executeScript<string | null>(
        `const element = arguments[0];
         const box = element.getBoundingClientRect();
         const left = Math.max(box.left, 0), right = Math.min(box.right, innerWidth);
         const top = Math.max(box.top, 0), bottom = Math.min(box.bottom, innerHeight);
         const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
         if (hit && element.contains(hit)) return null;
         return hit ? hit.outerHTML.slice(0, 120) : "nothing";`,
        element,
      );
      if (over !== null) throw new Error(`covered by ${over}`);
      return true;
    },
    { timeoutMs: 10_000 },
  );
  await driver.actions({ async: true }).move({ origin: element }).click().perform();
}

/** Chooses an entry of the open note's settings menu. */
export async function noteMenuItem(driver: WebDriver, label: string): Promise<void> {
  await (await visible(driver, '[data-testid="note-panel"] button[aria-label="Note settings"]')).click();
  await (await visible(driver, '[role="menuitem"]', label)).click();
}

/** The titles of the cards in the notes list, top to bottom. */
export function listedTitles(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(`
    return [...document.querySelectorAll('[role="tabpanel"] [role="link"][data-entry-id]')]
      .map((card) => card.querySelector("span")?.textContent ?? "");
  `);
}

/** Writes a new note from the keyboard and waits until its card leads the notes list; resolves to its id. */
export async function writeNote(driver: WebDriver, title: string, ...body: string[]): Promise<string> {
  const id = await newNoteByKeys(driver);
  await intoEditor(driver);
  await typeKeys(driver, `# ${title}`, ...body.flatMap((line) => [Key.ENTER, line]));
  await waitFor(`the "${title}" card to lead the list`, async () => (await listedTitles(driver))[0] === title, { timeoutMs: 30_000 });
  return id;
}

/** The card of one of my workspaces, by the name in its field. */
function myWorkspaceCard(driver: WebDriver, name: string): Promise<WebElement> {
  return waitFor(`the workspace "${name}" under My Workspaces`, async () => {
    for (const card of await driver.findElements(By.css('[data-testid="my-workspaces"] [data-testid="workspace-card"]'))) {
      const field = await card.findElements(By.css('input[aria-label="Workspace name"]'));
      if (field.length > 0 && (await field[0]!.getAttribute("value")) === name) return card;
    }
    return undefined;
  });
}

/**
 * The owner invites the colleague's address from the workspaces screen; the colleague accepts on the other
 * desktop and opens the workspace. Both end on a note of that workspace.
 */
export async function colleagueJoins(
  owner: WebDriver,
  colleague: WebDriver,
  { colleagueEmail, workspaceId, workspaceName }: { colleagueEmail: string; workspaceId: string; workspaceName: string },
): Promise<void> {
  await openWorkspaces(owner);
  const card = await myWorkspaceCard(owner, workspaceName);
  await card.findElement(By.css('button[aria-label="Show members"]')).click();
  await (await button(owner, "Invite User")).click();
  await (await visible(owner, 'input[type="email"]')).sendKeys(colleagueEmail);
  await (await button(owner, "Send Invite")).click();
  const toast = await shownToast(owner);
  if (toast.description !== "User invited successfully") throw new Error(`the invitation failed: ${JSON.stringify(toast)}`);
  await (await button(owner, "Cancel")).click();

  await openWorkspaces(colleague);
  await pendingInvitation(colleague);
  await (await button(colleague, "Accept Invitation")).click();
  // "Select" under "Shared with me" opens the workspace; a press that lands while the list re-renders is lost,
  // so press again until the address leaves the workspaces screen.
  await waitFor(
    "the shared workspace to open",
    async () => {
      if ((await pageUrl(colleague)).pathname.startsWith(`/app/${workspaceId}`)) return true;
      for (const c of await colleague.findElements(By.css('[data-testid="shared-workspaces"] [data-testid="workspace-card"]'))) {
        if ((await c.getText()).includes(workspaceName)) await (await c.findElement(By.linkText("Select"))).click();
      }
      await new Promise((resolve) => setTimeout(resolve, 2_000));
      return false;
    },
    { timeoutMs: 90_000 },
  );
  await waitForPath(colleague, new RegExp(`^/app/${workspaceId}/[^/]+/?$`), 60_000);

  await (await card.findElement(By.linkText("Select"))).click();
  await waitForPath(owner, new RegExp(`^/app/${workspaceId}/[^/]+/?$`), 60_000);
}

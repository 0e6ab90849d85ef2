// What a person does with a note's editor in the page: open a note, type into it, read its text and caret,
// share its workspace with a second user, and restart the program on the same data folder.
import { By, Key, type WebDriver, type WebElement } from "selenium-webdriver";
import type { RunningApp } from "./app.ts";
import { browserName, shellBinary } from "./config.ts";
import { button, pageUrl, settingsItem, visible, waitForPath } from "./ui.ts";
import { waitFor } from "./wait.ts";
import { openSession, startDriverServer } from "./webdriver.ts";

export const NOTE_EDITOR = '[data-testid="note-panel"] .ProseMirror';

/** Presses Control (and Shift) with a key, by physical key. */
export async function chord(driver: WebDriver, key: string, shift = false): Promise<void> {
  let actions = driver.actions({ async: true }).keyDown(Key.CONTROL);
  if (shift) actions = actions.keyDown(Key.SHIFT);
  actions = actions.sendKeys(key);
  if (shift) actions = actions.keyUp(Key.SHIFT);
  await actions.keyUp(Key.CONTROL).perform();
}

/** Types keys into whatever has the focus. */
export async function typeKeys(driver: WebDriver, ...keys: string[]): Promise<void> {
  await driver.actions({ async: true }).sendKeys(...keys).perform();
}

/** The workspace and note of the address. */
export async function openNoteIds(driver: WebDriver): Promise<{ workspaceId: string; entryId: string }> {
  const [, , workspaceId = "", entryId = ""] = (await pageUrl(driver)).pathname.split("/");
  return { workspaceId, entryId };
}

/** Creates a note with Control+Shift+N and waits until it is open with an empty editor; resolves to its id. */
export async function newNote(driver: WebDriver): Promise<string> {
  // The shortcuts listen once the workspace screen shows its note.
  await visible(driver, NOTE_EDITOR, undefined, 30_000);
  const before = (await openNoteIds(driver)).entryId;
  await chord(driver, "n", true);
  const entryId = await waitFor("a new note to open", async () => {
    const { entryId } = await openNoteIds(driver);
    return entryId && entryId !== before ? entryId : undefined;
  });
  await noteReads(driver, [""], "the new note's empty editor", 30_000);
  return entryId;
}

/** Clicks into the open note's editor. */
export async function intoEditor(driver: WebDriver): Promise<WebElement> {
  // While the layout still moves (a panel opening, the window resizing) a click may not land; click again.
  return waitFor(
    "the note's editor to take a click",
    async () => {
      const editor = await visible(driver, NOTE_EDITOR, undefined, 5_000);
      await editor.click();
      return editor;
    },
    { timeoutMs: 30_000 },
  );
}

/** The texts of the open note's top-level blocks. */
export function blockTexts(driver: WebDriver): Promise<string[]> {
  return driver.executeScript<string[]>(
    `const root = document.querySelector(arguments[0]);
     return root ? [...root.children].map((block) => block.textContent) : [];`,
    NOTE_EDITOR,
  );
}

/** Waits until the open note's blocks read `wanted`. */
export async function noteReads(driver: WebDriver, wanted: string[], what: string, timeoutMs = 60_000): Promise<void> {
  let last: string[] = [];
  try {
    await waitFor(
      what,
      async () => {
        last = await blockTexts(driver);
        return JSON.stringify(last) === JSON.stringify(wanted);
      },
      { timeoutMs },
    );
  } catch (error) {
    const page = await driver
      .executeScript<string>("return location.href + ' shows: ' + document.body.innerText.slice(0, 300);")
      .catch(() => "");
    throw new Error(
      `${(error as Error).message}; wanted the blocks ${JSON.stringify(wanted)}, the note read ${JSON.stringify(last)}; ${page}`,
    );
  }
}

/** The stored HTML of the open note, as the editor writes it. */
export function storedHtml(driver: WebDriver): Promise<string> {
  return driver.executeScript<string>(
    `const editor = document.querySelector(arguments[0])?.editor;
     return editor ? editor.getHTML() : "";`,
    NOTE_EDITOR,
  );
}

/** Where the page's caret is: the text of its block and the offset in that block's text. */
export interface Caret {
  blockText: string;
  offset: number;
}

export function caretOf(driver: WebDriver): Promise<Caret | null> {
  return driver.executeScript<Caret | null>(
    `const root = document.querySelector(arguments[0]);
     const selection = window.getSelection();
     if (!root || !selection || selection.rangeCount === 0 || !selection.isCollapsed) return null;
     let block = selection.anchorNode;
     while (block && block.parentNode !== root) block = block.parentNode;
     if (!block) return null;
     const before = document.createRange();
     before.setStart(block, 0);
     before.setEnd(selection.anchorNode, selection.anchorOffset);
     return { blockText: block.textContent, offset: before.toString().length };`,
    NOTE_EDITOR,
  );
}

/** Puts the caret into the block with this text, `offset` characters in (where a click there would put it). */
export async function placeCaret(driver: WebDriver, blockText: string, offset: number): Promise<void> {
  // The editor may still be taking the focus and restoring its own selection; set it again until it holds.
  await waitFor(
    `the caret at ${offset} in "${blockText}"`,
    async () => {
      await driver.executeScript(
        `const root = document.querySelector(arguments[0]);
         const block = [...root.children].find((b) => b.textContent === arguments[1]);
         if (!block) return;
         if (document.activeElement !== root) root.focus();
         const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
         let left = arguments[2];
         for (let node = walker.nextNode(); node; node = walker.nextNode()) {
           if (left <= node.length) {
             window.getSelection().collapse(node, left);
             return;
           }
           left -= node.length;
         }`,
        NOTE_EDITOR,
        blockText,
        offset,
      );
      await new Promise((resolve) => setTimeout(resolve, 200));
      const caret = await caretOf(driver);
      return caret?.blockText === blockText && caret.offset === offset;
    },
    { timeoutMs: 15_000 },
  );
}

/** Opens the workspaces screen from the settings menu. */
export async function openWorkspaces(driver: WebDriver): Promise<void> {
  await (await settingsItem(driver, "Workspaces")).click();
  await waitForPath(driver, "/app/mgmt/workspace-select");
}

async function cardNamed(driver: WebDriver, list: "my-workspaces" | "shared-workspaces", name: string): Promise<WebElement> {
  return waitFor(`the workspace "${name}" in ${list}`, async () => {
    for (const card of await driver.findElements(By.css(`[data-testid="${list}"] [data-testid="workspace-card"]`))) {
      const field = await card.findElements(By.css('input[aria-label="Workspace name"]'));
      const shown = field.length > 0 ? await field[0]!.getAttribute("value") : (await card.findElement(By.css("span")).getText()).trim();
      if (shown === name) return card;
    }
    return undefined;
  });
}

/** The owner invites `email` into the workspace named `workspaceName` from the "Workspaces" screen. */
export async function inviteMember(driver: WebDriver, workspaceName: string, email: string): Promise<void> {
  await openWorkspaces(driver);
  const card = await cardNamed(driver, "my-workspaces", workspaceName);
  await card.findElement(By.css('button[aria-label="Show members"]')).click();
  await waitFor("the owner's row", async () => {
    for (const row of await card.findElements(By.css('[data-testid="member-row"]'))) {
      if ((await row.getText()).trim().endsWith("owner")) return true;
    }
    return false;
  });
  await (await button(driver, "Invite User")).click();
  await (await visible(driver, 'input[type="email"]')).sendKeys(email);
  await (await button(driver, "Send Invite")).click();
  await waitFor("the invitation to be sent", async () =>
    driver.executeScript<boolean>(`return document.body.innerText.includes("User invited successfully");`),
  );
  await (await button(driver, "Cancel")).click();
}

/**
 * The invited user's pending invitation on the "Workspaces" screen. A press of resync can land in the moment
 * the visit's own sync disables the button, so it is pressed again until the reloaded metadata shows it, as a
 * person would.
 */
export async function pendingInvitation(driver: WebDriver): Promise<WebElement> {
  return waitFor(
    "the invitation after a resync",
    async () => {
      const shown = await driver.findElements(By.css('[data-testid="workspace-invitation"]'));
      if (shown.length > 0) return shown[0];
      const resync = await driver.findElements(By.css('button[aria-label="Resync workspaces"]'));
      if (resync.length > 0 && (await resync[0]!.isEnabled())) await resync[0]!.click().catch(() => undefined);
      await new Promise((resolve) => setTimeout(resolve, 1_500));
      return undefined;
    },
    { timeoutMs: 60_000 },
  );
}

/** The invited user accepts the invitation to `workspaceName` (pressing resync until it shows). */
export async function acceptInvitation(driver: WebDriver, workspaceName: string): Promise<void> {
  await openWorkspaces(driver);
  await pendingInvitation(driver);
  await (await button(driver, "Accept Invitation")).click();
  await cardNamed(driver, "shared-workspaces", workspaceName);
}

/**
 * Ends the program with "Shutdown" and starts it again on the same data folders, as a person would after
 * quitting; resolves to the new session's driver (the caller quits it).
 */
export async function shutdownAndStartAgain(app: RunningApp, driver: WebDriver): Promise<WebDriver> {
  await shutdown(app, driver);
  return startAgainDriven(app);
}

/** Ends the program with the settings menu's "Shutdown" and waits until its process is gone. */
export async function shutdown(app: RunningApp, driver: WebDriver): Promise<void> {
  const item = await settingsItem(driver, "Shutdown");
  // The program may end before the driver answers the click; that the process ends is what counts.
  await item.click().catch(() => undefined);
  await waitFor("the program to end", () => !app.running, { timeoutMs: 20_000 });
}

/** Starts the program again on the run's desktop and data folders, once its earlier process has ended, and drives it. */
export async function startAgainDriven(app: RunningApp): Promise<WebDriver> {
  const server = await startDriverServer(app.run);
  return openSession(server, { binary: shellBinary, browserName, args: ["--automation"] });
}

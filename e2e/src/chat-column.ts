// The assistant's chat column as a person uses it: the prompt, the messages, the status under them.
import { Key, type WebDriver, type WebElement } from "selenium-webdriver";
import type { RunningApp } from "./app.ts";
import { visible } from "./ui.ts";
import { waitFor } from "./wait.ts";

export const PROMPT = 'textarea[placeholder="Ask me anything..."]';

/** Types a request into the prompt and presses Enter, once the prompt takes input. */
export async function askAssistant(driver: WebDriver, request: string): Promise<void> {
  const prompt = await visible(driver, PROMPT, undefined, 30_000);
  await waitFor("the prompt to take input", () => prompt.isEnabled(), { timeoutMs: 30_000 });
  await prompt.click();
  await prompt.sendKeys(request, Key.ENTER);
}

/**
 * Pastes a long request into the prompt (one input event, as a paste makes) and presses Enter.
 * React reads a text area's value through the native setter, so the script sets it that way.
 */
export async function pasteRequest(driver: WebDriver, request: string): Promise<void> {
  const prompt = await visible(driver, PROMPT, undefined, 30_000);
  await waitFor("the prompt to take input", () => prompt.isEnabled(), { timeoutMs: 30_000 });
  await driver.executeScript(
    `const area = document.querySelector(arguments[0]);
     const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
     setter.call(area, arguments[1]);
     area.dispatchEvent(new Event("input", { bubbles: true }));`,
    PROMPT,
    request,
  );
  await waitFor("the pasted request to be in the prompt", async () => (await prompt.getAttribute("value")) === request, { timeoutMs: 30_000 });
  await prompt.click();
  await prompt.sendKeys(Key.END, Key.ENTER);
}

/** The texts of the shown messages, oldest first, with their roles. */
export function shownMessages(driver: WebDriver): Promise<Array<{ role: string; text: string }>> {
  return driver.executeScript(`
    return [...document.querySelectorAll("[data-role]")].map((m) => ({ role: m.dataset.role, text: m.innerText.trim() }));
  `);
}

/** The text of the newest assistant message, or "" while there is none. */
export async function lastAnswer(driver: WebDriver): Promise<string> {
  const answers = (await shownMessages(driver)).filter((m) => m.role === "assistant");
  return answers.at(-1)?.text ?? "";
}

/** Waits until the newest assistant message holds the text, and the turn is back with the user. */
export async function answerHolding(driver: WebDriver, text: string, timeoutMs = 60_000): Promise<string> {
  return waitFor(
    `the assistant's answer to hold ${JSON.stringify(text)}`,
    async () => {
      const answer = await lastAnswer(driver);
      const back = await driver.executeScript<boolean>(`return !!document.querySelector('button[aria-label="Send message"]')`);
      return back && answer.includes(text) ? answer : undefined;
    },
    { timeoutMs },
  );
}

/**
 * Starts recording what the chat column shows while a reply comes in: whether the pending spinner and the
 * typing animation appeared, and each distinct text of the newest assistant message.
 */
export async function watchReplies(driver: WebDriver): Promise<void> {
  await driver.executeScript(`
    const seen = { spinner: false, stop: false, answers: [] };
    window.__chatSeen = seen;
    const look = () => {
      if (document.querySelector('[role="status"][aria-label="Loading"]')) seen.spinner = true;
      if (document.querySelector('button[aria-label="Stop generation"]')) seen.stop = true;
      const answers = document.querySelectorAll('[data-role="assistant"]');
      const text = answers.length ? answers[answers.length - 1].innerText.trim() : "";
      if (text && seen.answers[seen.answers.length - 1] !== text) seen.answers.push(text);
    };
    window.__chatObserver?.disconnect();
    window.__chatObserver = new MutationObserver(look);
    window.__chatObserver.observe(document.body, { subtree: true, childList: true, characterData: true });
  `);
}

/** What the chat column showed since `watchReplies`. */
export function seenReplies(driver: WebDriver): Promise<{ spinner: boolean; stop: boolean; answers: string[] }> {
  return driver.executeScript(`return window.__chatSeen`);
}

/**
 * Presses the displayed button with this label, scrolled into view first; a press that lands while the
 * button is covered or re-rendered is tried again until it goes through.
 */
export async function pressButton(driver: WebDriver, label: string, timeoutMs = 30_000): Promise<void> {
  await waitFor(
    `"${label}" to be pressed`,
    async () => {
      const control = await visible(driver, "button", label, 1_000);
      await driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', control);
      await control.click();
      return true;
    },
    { timeoutMs },
  );
}

/** The middle of an element of the page on the screen, for the real pointer (the page fills the window). */
async function onScreen(app: RunningApp, element: WebElement): Promise<{ x: number; y: number }> {
  const origin = await app.x11.geometry(await app.mainWindow());
  const box = await app.driver.executeScript<{ x: number; y: number; ratio: number }>(
    `const r = arguments[0].getBoundingClientRect();
     return { x: r.x + r.width / 2, y: r.y + r.height / 2, ratio: window.devicePixelRatio };`,
    element,
  );
  return { x: Math.round(origin.x + box.x * box.ratio), y: Math.round(origin.y + box.y * box.ratio) };
}

/**
 * Copies the newest answer with its Copy button as a person does: the real pointer moves over the answer,
 * which shows the button, and clicks it (the web view lets a page write the clipboard only in a user's
 * gesture).
 */
export async function copyLastAnswer(app: RunningApp): Promise<void> {
  const answers = await app.driver.findElements({ css: '[data-role="assistant"]' });
  const answer = answers.at(-1);
  if (!answer) throw new Error("no answer to copy");
  await app.driver.executeScript('arguments[0].scrollIntoView({ block: "center" })', answer);
  await app.x11.activate(await app.mainWindow());
  const over = await onScreen(app, answer);
  await app.x11.xdotool("mousemove", "--sync", String(over.x), String(over.y));
  const button = await waitFor("the Copy button to show under the pointer", async () => {
    const [shown] = await answer.findElements({ css: 'button[aria-label="Copy message"]' });
    return shown && (await shown.isDisplayed()) ? shown : undefined;
  });
  const at = await onScreen(app, button);
  await app.x11.xdotool("mousemove", "--sync", String(at.x), String(at.y));
  await app.x11.xdotool("click", "1");
}

/** What the desktop's clipboard holds as text, read from the X server as another program would read it. */
export async function clipboardText(app: RunningApp): Promise<string> {
  return waitFor(
    "the clipboard to hold text",
    async () => {
      const text = await app.x11.tool("xclip", ["-o", "-selection", "clipboard"]).catch(() => "");
      return text ? text : undefined;
    },
    { timeoutMs: 15_000 },
  );
}

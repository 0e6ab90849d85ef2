// What a person sees and does in the page: visible elements, the address, toasts, the sign-up with a code.
import fs from "node:fs";
import https from "node:https";
import path from "node:path";
import { By, type WebDriver, type WebElement } from "selenium-webdriver";
import { repoRoot } from "./config.ts";
import { waitFor } from "./wait.ts";

const AUTH_URL = "https://127.0.0.1:4201";

/** The codes the development mailbox holds for one address, oldest first. */
export function mailboxCodes(email: string): Promise<string[]> {
  const ca = fs.readFileSync(path.join(repoRoot, ".dev-secrets/ca.pem"));
  const url = `${AUTH_URL}/dev/mailbox?email=${encodeURIComponent(email)}`;
  return new Promise((resolve, reject) => {
    https
      .get(url, { ca }, (res) => {
        let body = "";
        res.setEncoding("utf8");
        res.on("data", (chunk: string) => (body += chunk));
        res.on("end", () => {
          if (res.statusCode !== 200) return reject(new Error(`mailbox answered ${res.statusCode}: ${body}`));
          const { messages } = JSON.parse(body) as { messages: { code: string }[] };
          resolve(messages.map((m) => m.code));
        });
      })
      .on("error", reject);
  });
}

/** The first element that `css` finds, is displayed and shows the given text (trimmed), once there is one. */
export async function visible(driver: WebDriver, css: string, text?: string, timeoutMs = 20_000): Promise<WebElement> {
  return waitFor(
    text ? `"${text}" (${css}) to show` : `${css} to show`,
    async () => {
      for (const element of await driver.findElements(By.css(css))) {
        if (!(await element.isDisplayed().catch(() => false))) continue;
        if (text === undefined || (await element.getText()).trim() === text) return element;
      }
      return undefined;
    },
    { timeoutMs },
  );
}

/**
 * Opens the header's settings menu and returns what `find` finds in it within the time it is given. A press that
 * finds the page still settling (after a reload, or right after a dialog closed) may leave no menu open: the
 * button is then pressed again, four presses at the most. An open menu without what is sought fails at once.
 */
export async function inSettingsMenu<T>(driver: WebDriver, find: (timeoutMs: number) => Promise<T>): Promise<T> {
  for (let press = 1; ; press++) {
    await (await visible(driver, 'button[aria-label="Settings"]')).click();
    try {
      return await find(press < 4 ? 5_000 : 20_000);
    } catch (error) {
      if (press >= 4 || (await driver.findElements(By.css('[role="menu"]'))).length > 0) throw error;
    }
  }
}

/** Opens the header's settings menu and returns one of its items, once it shows. */
export function settingsItem(driver: WebDriver, item: string): Promise<WebElement> {
  return inSettingsMenu(driver, (timeoutMs) => visible(driver, '[role="menuitem"]', item, timeoutMs));
}

/** A displayed button with exactly this label. */
export const button = (driver: WebDriver, label: string, timeoutMs?: number) => visible(driver, "button", label, timeoutMs);

/** The page's address as a URL. */
export async function pageUrl(driver: WebDriver): Promise<URL> {
  return new URL(await driver.getCurrentUrl());
}

export async function waitForPath(driver: WebDriver, wanted: string | RegExp, timeoutMs = 30_000): Promise<string> {
  return waitFor(
    `the page to reach ${wanted}`,
    async () => {
      const { pathname } = await pageUrl(driver);
      const reached = typeof wanted === "string" ? pathname === wanted : wanted.test(pathname);
      return reached ? pathname : undefined;
    },
    { timeoutMs },
  );
}

/** The title and description of the toast shown now, once one shows. */
export async function shownToast(driver: WebDriver): Promise<{ title: string; description: string }> {
  return waitFor("a toast to show", () =>
    driver.executeScript<{ title: string; description: string } | null>(`
      const toast = document.querySelector("li[data-state='open']");
      if (!toast) return null;
      const [title, description] = toast.querySelector(".grid").children;
      return { title: title?.textContent ?? "", description: description?.textContent ?? "" };
    `),
  );
}

/** Signs a new address up with the mailed code; resolves once the workspace creation screen shows. */
export async function signUpWithCode(driver: WebDriver, email: string): Promise<void> {
  const field = await visible(driver, 'input[placeholder="Email"]', undefined, 30_000);
  await field.sendKeys(email);
  await (await button(driver, "Send email code")).click();
  const codes = await waitFor("the code to arrive in the mailbox", async () => {
    const sent = await mailboxCodes(email);
    return sent.length > 0 ? sent : undefined;
  });
  await (await visible(driver, 'input[autocomplete="one-time-code"]')).sendKeys(codes[codes.length - 1]!);
  await (await visible(driver, 'button[role="checkbox"]')).click();
  await (await button(driver, "Submit")).click();
  await waitForPath(driver, "/app/mgmt/workspace-create");
}

/** On the workspace creation screen, creates the personal workspace; resolves once its first note is open, to its id. */
export async function createPersonalWorkspace(driver: WebDriver): Promise<string> {
  const submit = await visible(driver, 'button[type="submit"]');
  await waitFor("the workspace form to accept its name", () => submit.isEnabled());
  await submit.click();
  // The creation screen itself lies under /app/mgmt/; the workspace opens at /app/<workspace>/<note>.
  const notePath = await waitForPath(driver, /^\/app\/(?!mgmt\/)[^/]+\/[^/]+\/?$/, 60_000);
  return notePath.split("/")[2]!;
}

/**
 * Signs a new address up with the mailed code and creates its personal workspace; resolves once the
 * workspace's first note is open, to the workspace id.
 */
export async function signUpWithPersonalWorkspace(driver: WebDriver, email: string): Promise<string> {
  await signUpWithCode(driver, email);
  return createPersonalWorkspace(driver);
}

// The frame of the program as a person meets it before signing in: the page boots from the splash to the sign-in
// screen; the settings menu names the build's version; the theme the person picks survives "Restart"; of two errors
// in a row only the second shows, and it closes by itself after about five seconds.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import {
  button,
  mailboxCodes,
  repoRoot,
  visible,
  waitFor,
  waitForPath,
  withRunningApp,
  type RunningApp,
  withLocalServices,
  settingsItem,
} from "../src/index.ts";
import { attachToProgram, chooseEndingItem, inspectorAddress } from "../src/signin-program.ts";

const { version } = JSON.parse(fs.readFileSync(path.join(repoRoot, "apps/frontend-native-2/package.json"), "utf8")) as {
  version: string;
};

async function isDark(driver: WebDriver): Promise<boolean> {
  return driver.executeScript<boolean>('return document.documentElement.classList.contains("dark");');
}

async function signInScreen(driver: WebDriver): Promise<void> {
  await waitForPath(driver, "/signin");
  await button(driver, "Send email code", 30_000);
}

/** Presses "Restart" and returns a session on the program that comes back, once it shows the sign-in screen. */
async function restart(app: RunningApp, driver: WebDriver): Promise<WebDriver> {
  // Read before the press: the old process may be gone by the time the click returns, and the new one
  // inherits the same address with the environment.
  const address = inspectorAddress(app.pid);
  const pressedAt = Date.now();
  await chooseEndingItem(driver, "Restart");
  const back = await attachToProgram(app.run, address);
  await signInScreen(back);
  const loadedAt = await back.executeScript<number>("return performance.timeOrigin;");
  assert.ok(loadedAt > pressedAt, "the page was loaded anew after the press");
  return back;
}

/** The theme item of the settings menu, chosen; resolves once the document's theme has changed. */
async function toggleTheme(driver: WebDriver, label: "Set Light" | "Set Dark"): Promise<void> {
  const wasDark = await isDark(driver);
  await (await settingsItem(driver, label)).click();
  await waitFor(`the theme to change after "${label}"`, async () => (await isDark(driver)) !== wasDark);
}

/** Keeps, in the page, when each toast opened and when it stopped showing (page clock, in milliseconds). */
async function recordToasts(driver: WebDriver): Promise<void> {
  await driver.executeScript(`
    const records = (window.__toasts = []);
    const seen = new Map();
    const scan = () => {
      const now = performance.now();
      for (const toast of document.querySelectorAll("li[data-state]")) {
        if (seen.has(toast)) continue;
        const [title, description] = toast.querySelector(".grid")?.children ?? [];
        const record = { title: title?.textContent ?? "", description: description?.textContent ?? "", openedAt: null, closedAt: null };
        seen.set(toast, record);
        records.push(record);
      }
      for (const [toast, record] of seen) {
        const open = toast.isConnected && toast.dataset.state === "open";
        if (open && record.openedAt === null) record.openedAt = now;
        if (!open && record.openedAt !== null && record.closedAt === null) record.closedAt = now;
      }
    };
    new MutationObserver(scan).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["data-state"] });
  `);
}

interface ToastRecord {
  title: string;
  description: string;
  openedAt: number | null;
  closedAt: number | null;
}

const toastRecords = (driver: WebDriver) => driver.executeScript<ToastRecord[]>("return window.__toasts;");

describe("The program's frame before signing in", () => {
  withLocalServices("app-frame");

  const suite = withRunningApp("app-frame");
  // "Restart" replaces the program; the steps after it drive the one that came back.
  let driver: WebDriver | undefined;
  const current = (app: RunningApp) => driver ?? app.driver;

  suite.step("the page boots from the splash to the sign-in screen", async (app) => {
    await app.pageLoaded(30_000);
    await signInScreen(app.driver);
    const root = await app.driver.executeScript<{ splash: boolean; title: string }>(`
      return {
        splash: [...document.querySelectorAll("#root > div > img")].some((img) => img.getAttribute("style")?.includes("2rem")),
        title: document.title,
      };
    `);
    assert.equal(root.splash, false, "the splash gave way to the routed screen");
    assert.equal(root.title, "sundew", "the route's document head is in place");
    await visible(app.driver, 'button[aria-label="Settings"]');
  });

  suite.step('the settings menu shows "Version:" with the build\'s version, and the dialog repeats it', async (app) => {
    await settingsItem(app.driver, "Shutdown");
    const items = await app.driver.findElements(By.css('[role="menuitem"]'));
    const texts = await Promise.all(items.map(async (item) => (await item.getText()).replace(/\s+/g, " ").trim()));
    const versionItem = items[texts.findIndex((text) => text.startsWith("Version:"))];
    assert.ok(versionItem, `a version item among ${JSON.stringify(texts)}`);
    assert.equal((await versionItem.getText()).replace(/\s+/g, ""), `Version:${version}`);
    await versionItem.click();
    const dialog = await visible(app.driver, '[role="dialog"]');
    assert.equal(await dialog.findElement(By.css("h2")).getText(), "Version Info");
    assert.equal(await dialog.findElement(By.css("p")).getText(), `Current Version: ${version}`);
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor("the version dialog to close", async () => (await app.driver.findElements(By.css('[role="dialog"]'))).length === 0);
  });

  suite.step('the light theme picked by the person survives "Restart"', async (app) => {
    assert.equal(await isDark(app.driver), true, "the first start is dark");
    await toggleTheme(app.driver, "Set Light");
    driver = await restart(app, app.driver);
    assert.equal(await isDark(driver), false, "still light after the restart");
    // The menu offers the way back: its theme item reads "Set Dark".
    await settingsItem(driver, "Set Dark");
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor("the menu to close", async () => (await driver!.findElements(By.css('[role="menu"]'))).length === 0);
  });

  suite.step('the dark theme picked again survives another "Restart"', async (app) => {
    await toggleTheme(current(app), "Set Dark");
    driver = await restart(app, current(app));
    assert.equal(await isDark(driver), true, "dark after the restart");
  });

  suite.step("of two errors in a row only the second shows, and it closes by itself after about five seconds", async (app) => {
    const page = current(app);
    const email = `toasts.${Date.now()}@example.com`;
    await (await visible(page, 'input[placeholder="Email"]')).sendKeys(email);
    await (await button(page, "Send email code")).click();
    const [sent] = await waitFor("the code to arrive in the mailbox", async () => {
      const codes = await mailboxCodes(email);
      return codes.length > 0 ? codes : undefined;
    });
    await (await visible(page, 'input[autocomplete="one-time-code"]')).sendKeys(sent === "000000" ? "111111" : "000000");
    await (await visible(page, 'button[role="checkbox"]')).click();
    await recordToasts(page);
    // Five wrong codes are refused as wrong; the sixth locks the code with another message.
    for (let attempt = 1; attempt <= 6; attempt++) {
      await (await button(page, "Submit")).click();
      await waitFor(`the toast of wrong code ${attempt}`, async () => (await toastRecords(page)).length === attempt);
    }
    const records = await toastRecords(page);
    const [fifth, sixth] = records.slice(-2) as [ToastRecord, ToastRecord];
    assert.equal(fifth.title, "Error");
    assert.equal(sixth.title, "Error");
    assert.notEqual(sixth.description, fifth.description, "the two errors say different things");
    await waitFor("the first of the two toasts to be gone", async () => (await toastRecords(page)).at(-2)?.closedAt != null);
    const shown = await page.executeScript<string[]>(
      `return [...document.querySelectorAll("li[data-state='open']")].map((toast) => toast.textContent);`,
    );
    assert.equal(shown.length, 1, "one toast shows");
    assert.ok(shown[0]!.includes(sixth.description), "the one that shows is the second error");
    const closed = await waitFor(
      "the second toast to close by itself",
      async () => {
        const last = (await toastRecords(page)).at(-1);
        return last?.closedAt != null ? last : undefined;
      },
      { timeoutMs: 20_000 },
    );
    assert.ok(closed.closedAt! - closed.openedAt! >= 4_500, "the toast showed for about five seconds before it closed");
  });

  suite.step("after the sixth wrong code even the right one is refused", async (app) => {
    const page = current(app);
    const before = (await toastRecords(page)).length;
    const email = await page.findElement(By.css("em")).getText();
    const [sent] = await mailboxCodes(email);
    const field = await visible(page, 'input[autocomplete="one-time-code"]');
    for (let i = 0; i < 6; i++) await field.sendKeys(Key.BACK_SPACE);
    await field.sendKeys(sent!);
    await (await button(page, "Submit")).click();
    const refused = await waitFor("the right code's toast", async () => (await toastRecords(page))[before]);
    assert.equal(refused.title, "Error");
    assert.equal(refused.description, (await toastRecords(page))[before - 1]!.description, "the code stays locked");
    assert.equal(new URL(await page.getCurrentUrl()).pathname, "/signin", "still signed out");
  });
});

// Signing in: a new user asks for a code, reads it from the mailbox, accepts the terms and lands in the app;
// a wrong code is refused with the service's message; the sign-in survives a shutdown; signing out leads back.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, Key, type WebDriver, type WebElement } from "selenium-webdriver";
import {
  browserName,
  button,
  mailboxCodes,
  pageUrl,
  servicesMode,
  shellBinary,
  shownToast,
  startLocalServices,
  visible,
  waitFor,
  waitForPath,
  withRunningApp,
} from "../src/index.ts";
import { openSession, startDriverServer } from "../src/webdriver.ts";

const SIGN_IN_PAGE = "app://localhost/signin";
const CREATE_WORKSPACE_PATH = "/app/mgmt/workspace-create";

/** Opens the settings menu of the header and returns one of its items. */
async function settingsItem(driver: WebDriver, item: string): Promise<WebElement> {
  await (await visible(driver, 'button[aria-label="Settings"]')).click();
  return visible(driver, '[role="menuitem"]', item);
}

/** Waits until the page shows `text`, as text or as the value of a field. */
async function showsText(driver: WebDriver, text: string): Promise<void> {
  await waitFor(`the page to show "${text}"`, () =>
    driver.executeScript<boolean>(
      `const text = arguments[0];
       return document.body.innerText.includes(text) || [...document.querySelectorAll("input")].some((i) => i.value === text);`,
      text,
    ),
  );
}

/** The creation of the personal workspace that a user without workspaces is offered. */
async function personalWorkspaceCreation(driver: WebDriver): Promise<void> {
  await waitForPath(driver, CREATE_WORKSPACE_PATH);
  const search = (await pageUrl(driver)).searchParams;
  assert.match(search.get("clerkId") ?? "", /^user_/, "the future owner is the new user");
  const name = search.get("name") ?? "";
  assert.match(name, / - personal$/, "a personal workspace is proposed");
  await showsText(driver, name);
}

async function signInScreen(driver: WebDriver): Promise<void> {
  await waitFor("the sign-in page", async () => (await driver.getCurrentUrl()) === SIGN_IN_PAGE, { timeoutMs: 30_000 });
  await button(driver, "Send email code", 30_000);
}

describe("Signing in with an e-mail code", () => {
  let stopServices: (() => Promise<void>) | undefined;
  let servicesDir = "";
  before(async () => {
    if (servicesMode !== "none") return;
    servicesDir = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-e2e-sign-in-services-"));
    stopServices = await startLocalServices(servicesDir);
  });
  after(async () => {
    await stopServices?.();
    if (servicesDir) fs.rmSync(servicesDir, { recursive: true, force: true });
  });

  const suite = withRunningApp("sign-in");
  const email = `ada.${Date.now()}@example.com`;
  let relaunched: WebDriver | undefined;
  after(async () => {
    await relaunched?.quit().catch(() => undefined);
  });

  suite.step("a person who is not signed in sees the sign-in screen", async (app) => {
    await signInScreen(app.driver);
    const description = await app.driver.findElement(By.xpath("//p[contains(., 'using email code')]")).getText();
    assert.equal(description, "Sign up using email code", "a first start on this machine offers a sign-up");
  });

  suite.step("entering a new address asks for the code and the acceptance of the terms", async (app) => {
    const field = await visible(app.driver, 'input[placeholder="Email"]');
    await field.sendKeys(email);
    await (await button(app.driver, "Send email code")).click();
    await visible(app.driver, "h2", "Please check your email");
    assert.ok((await app.driver.findElement(By.css("em")).getText()).includes(email), "the screen names the address");
    const terms = await visible(app.driver, 'button[role="checkbox"]');
    assert.equal(await terms.getAttribute("aria-checked"), "false", "the terms start unticked");
    await waitFor("the code to arrive in the mailbox", async () => (await mailboxCodes(email)).length > 0);
  });

  suite.step("Submit stays disabled until the terms are ticked", async (app) => {
    const code = await visible(app.driver, 'input[autocomplete="one-time-code"]');
    await code.sendKeys("000000");
    assert.equal(await (await button(app.driver, "Submit")).isEnabled(), false, "Submit before the terms are ticked");
    await (await visible(app.driver, 'button[role="checkbox"]')).click();
    assert.equal(await (await button(app.driver, "Submit")).isEnabled(), true, "Submit once the terms are ticked");
  });

  suite.step("a wrong code shows the service's message in an Error toast and stays on the code form", async (app) => {
    const [sent] = await mailboxCodes(email);
    assert.notEqual(sent, "000000", "the typed code is wrong");
    await (await button(app.driver, "Submit")).click();
    const toast = await shownToast(app.driver);
    assert.equal(toast.title, "Error");
    assert.ok(toast.description.length > 0, "the toast says what went wrong");
    assert.notEqual(toast.description, "Failed to signin", "the service's own message, not the fallback");
    assert.equal((await pageUrl(app.driver)).pathname, "/signin");
    await visible(app.driver, "h2", "Please check your email");
  });

  suite.step("the mailed code signs the new user up and opens the creation of a personal workspace", async (app) => {
    const codes = await mailboxCodes(email);
    const code = await visible(app.driver, 'input[autocomplete="one-time-code"]');
    for (let i = 0; i < 6; i++) await code.sendKeys(Key.BACK_SPACE);
    await code.sendKeys(codes[codes.length - 1]);
    await (await button(app.driver, "Submit")).click();
    await personalWorkspaceCreation(app.driver);
  });

  // From here on the first program has ended on purpose; the steps drive the one started again.
  test('"Shutdown" ends the program; started again, the user is still signed in', async () => {
    const app = suite.app;
    const shutdown = await settingsItem(app.driver, "Shutdown");
    // The program may end before the driver answers the click; that the process ends is what counts.
    await shutdown.click().catch(() => undefined);
    await waitFor("the program to end", () => !app.running, { timeoutMs: 20_000 });
    const server = await startDriverServer(app.run);
    relaunched = await openSession(server, { binary: shellBinary, browserName, args: ["--automation"] });
    await personalWorkspaceCreation(relaunched);
  });

  test('"Sign out" returns to the sign-in screen, which now offers a sign-in', async () => {
    assert.ok(relaunched, "the program was started again");
    await (await settingsItem(relaunched, "Sign out")).click();
    await signInScreen(relaunched);
    const description = await relaunched.findElement(By.xpath("//p[contains(., 'using email code')]")).getText();
    assert.equal(description, "Sign in using email code", "this machine has seen a successful code");
  });
});

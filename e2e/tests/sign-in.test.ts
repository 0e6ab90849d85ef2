// Signing in: a new user asks for a code, reads it from the mailbox, accepts the terms and lands in the app, and
// the first sign-in hands the sync account's credentials to the authentication service; a wrong code is refused
// with the service's message; the sign-in survives "Shutdown" and "Restart"; "Sign out" leads back and forgets the
// sync account here; signing in on another machine reaches the same sync account.
import assert from "node:assert/strict";
import { after, describe } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import {
  button,
  mailboxCodes,
  pageUrl,
  RunningApp,
  shownToast,
  visible,
  waitFor,
  waitForPath,
  within,
  withRunningApp,
  withLocalServices,
  settingsItem,
} from "../src/index.ts";
import {
  attachToProgram,
  authUserByEmail,
  chooseEndingItem,
  childProcesses,
  startOwnProgram,
  storedSyncAccount,
  type OwnProgram,
} from "../src/signin-program.ts";
import { isRunning } from "../src/processes.ts";
import { ProgramProcess } from "../src/relaunch.ts";

const SIGN_IN_PAGE = "app://localhost/signin";
const CREATE_WORKSPACE_PATH = "/app/mgmt/workspace-create";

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

async function emailFormDescription(driver: WebDriver): Promise<string> {
  return driver.findElement(By.xpath("//p[contains(., 'using email code')]")).getText();
}

/** The sync account the page keeps once the authentication service has taken it as the user's. */
async function signedInSyncAccount(driver: WebDriver): Promise<string> {
  const stored = await waitFor(
    "the page to keep a sync account of the signed-in user",
    async () => {
      const account = await storedSyncAccount(driver);
      return account?.provider === "clerk" ? account : undefined;
    },
    { timeoutMs: 30_000 },
  );
  return stored.accountID;
}

describe("Signing in with an e-mail code", () => {
  withLocalServices("sign-in");

  const suite = withRunningApp("sign-in");
  const email = `ada.${Date.now()}@example.com`;
  let syncAccountId = "";
  let own: OwnProgram | undefined;
  /** The program's process once "Restart" has replaced the one this suite started. */
  let relaunched: ProgramProcess | undefined;
  let secondMachine: RunningApp | undefined;
  after(async () => {
    await secondMachine?.stop();
  });
  /** The program the later steps drive: the one this suite started itself once the first has shut down. */
  const program = (): OwnProgram => {
    assert.ok(own, "the program was started again");
    return own;
  };

  suite.step("a person who is not signed in sees the sign-in screen", async (app) => {
    await signInScreen(app.driver);
    assert.equal(await emailFormDescription(app.driver), "Sign up using email code", "a first start here offers a sign-up");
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

  suite.step("the first sign-in writes the sync account's credentials into the user's unsafe metadata", async (app) => {
    const user = await waitFor(
      "the user's unsafe metadata to hold sync credentials",
      async () => {
        const found = await authUserByEmail(email);
        return typeof found?.unsafe_metadata.jazzAccountID === "string" ? found : undefined;
      },
      { timeoutMs: 30_000 },
    );
    assert.match(String(user.unsafe_metadata.jazzAccountSecret), /^sealerSecret_/, "the account's secret travels with it");
    syncAccountId = await signedInSyncAccount(app.driver);
    assert.equal(user.unsafe_metadata.jazzAccountID, syncAccountId, "the metadata names the sync account of this page");
  });

  suite.step('"Shutdown" ends the program', async (app) => {
    await chooseEndingItem(app.driver, "Shutdown");
    await waitFor("the program to end", () => !app.running, { timeoutMs: 20_000 });
  });

  suite.step("started again, the user is still signed in and no code is asked", async (app) => {
    own = await startOwnProgram(app.run, "started-again");
    await personalWorkspaceCreation(own.driver);
    assert.equal(await signedInSyncAccount(own.driver), syncAccountId, "the same sync account");
  });

  suite.step('"Restart" brings the program back anew, still signed in', async (app) => {
    const { process: started, driver, address } = program();
    assert.ok(childProcesses(started.pid).length > 0, "the program runs its web processes");
    relaunched = new ProgramProcess(started.pid);
    const pressedAt = Date.now();
    await chooseEndingItem(driver, "Restart");
    // A new process takes the program's place; the one asked to restart exits with code 0.
    const status = await within("the restarted program to exit", started.exited, 20_000);
    assert.deepEqual(status, { code: 0, signal: null }, "exit status of the restarted program");
    // The program that comes back listens on the same inspector address; it is driven from here on.
    const back = await attachToProgram(app.run, address);
    assert.notEqual(relaunched.pid, started.pid, "the program runs as a new process");
    own = { ...program(), driver: back };
    const loadedAt = await back.executeScript<number>("return performance.timeOrigin;");
    assert.ok(loadedAt > pressedAt, "the page was loaded after the press, by the program started anew");
    await personalWorkspaceCreation(back);
    assert.equal(await back.findElements(By.css('input[autocomplete="one-time-code"]')).then((found) => found.length), 0, "no code is asked");
    assert.equal(await signedInSyncAccount(back), syncAccountId, "the same sync account");
  });

  suite.step('"Sign out" returns to the sign-in screen and forgets the sync account here', async () => {
    const { driver } = program();
    await (await settingsItem(driver, "Sign out")).click();
    await signInScreen(driver);
    assert.equal(await emailFormDescription(driver), "Sign in using email code", "this machine has seen a successful code");
    const kept = await waitFor(
      "the signed-in sync account's secret to be cleared",
      async () => {
        const account = await storedSyncAccount(driver);
        return account?.accountID !== syncAccountId ? { account } : undefined;
      },
      { timeoutMs: 30_000 },
    );
    assert.notEqual(kept.account?.provider, "clerk", "no sync account of a signed-in user is kept");
  });

  suite.step('"Shutdown" ends the program that "Restart" brought back', async () => {
    const { driver } = program();
    const pid = relaunched!.pid;
    await chooseEndingItem(driver, "Shutdown");
    await waitFor("the program to end", () => !isRunning(pid), { timeoutMs: 20_000 });
  });

  suite.step("signing in on another machine reaches the same sync account", async () => {
    secondMachine = await RunningApp.launch("sign-in-second-machine");
    const { driver } = secondMachine;
    await signInScreen(driver);
    assert.equal(await emailFormDescription(driver), "Sign up using email code", "a fresh machine has seen no code");
    const earlier = (await mailboxCodes(email)).length;
    await (await visible(driver, 'input[placeholder="Email"]')).sendKeys(email);
    await (await button(driver, "Send email code")).click();
    await visible(driver, "h2", "Please check your email");
    assert.equal((await driver.findElements(By.css('button[role="checkbox"]'))).length, 0, "a known user is not asked for the terms");
    const codes = await waitFor("a new code to arrive in the mailbox", async () => {
      const sent = await mailboxCodes(email);
      return sent.length > earlier ? sent : undefined;
    });
    await (await visible(driver, 'input[autocomplete="one-time-code"]')).sendKeys(codes[codes.length - 1]!);
    await (await button(driver, "Submit")).click();
    await personalWorkspaceCreation(driver);
    assert.equal(await signedInSyncAccount(driver), syncAccountId, "the sync account of the first sign-in");
  });
});

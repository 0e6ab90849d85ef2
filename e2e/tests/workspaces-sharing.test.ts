// Workspaces and their members, by two people on two desktops: a new user creates the personal workspace that is
// proposed and finds it under "My Workspaces" (a name over 100 characters is refused); the owner invites a second
// user by address, who accepts and finds it under "Shared with me"; the owner removes that user, who then has no
// access to it any more.
import assert from "node:assert/strict";
import { after, describe } from "node:test";
import { By, Key, type WebDriver, type WebElement } from "selenium-webdriver";
import { nameFromEmail } from "../../packages/utils/src/strings.ts";
import { RunningApp, waitFor, withRunningApp } from "../src/index.ts";
import { openWorkspaces, pendingInvitation } from "../src/editor-notes.ts";
import { withLocalServices } from "../src/local-services.ts";
import { button, mailboxCodes, pageUrl, shownToast, signUpWithPersonalWorkspace, visible, waitForPath } from "../src/ui.ts";

const CREATE_PATH = "/app/mgmt/workspace-create";
const SELECT_PATH = "/app/mgmt/workspace-select";

/** The workspace cards of one list ("my-workspaces" or "shared-workspaces"), by the name each shows. */
async function cardsIn(driver: WebDriver, list: "my-workspaces" | "shared-workspaces"): Promise<Map<string, WebElement>> {
  const cards = new Map<string, WebElement>();
  for (const card of await driver.findElements(By.css(`[data-testid="${list}"] [data-testid="workspace-card"]`))) {
    const field = await card.findElements(By.css('input[aria-label="Workspace name"]'));
    const name = field.length > 0 ? ((await field[0]!.getAttribute("value")) ?? "") : (await card.findElement(By.css("span")).getText()).trim();
    cards.set(name, card);
  }
  return cards;
}

async function cardNamed(driver: WebDriver, list: "my-workspaces" | "shared-workspaces", name: string): Promise<WebElement> {
  return waitFor(`the workspace "${name}" in ${list}`, async () => (await cardsIn(driver, list)).get(name));
}

/** The texts of the member and invitation rows of an opened card. */
async function rowsOf(card: WebElement): Promise<string[]> {
  const rows = await card.findElements(By.css('[data-testid="member-row"], [data-testid="invitation-row"]'));
  return Promise.all(rows.map(async (row) => (await row.getText()).replace(/\s+/g, " ").trim()));
}

/** Selects the field's whole text and types `text` over it, as a person would. */
async function replaceText(driver: WebDriver, field: WebElement, text: string): Promise<void> {
  await driver.executeScript("arguments[0].focus(); arguments[0].select();", field);
  await field.sendKeys(text);
}

/** Starts keeping the page's console errors and warnings, to explain a failure screen. */
async function keepConsoleProblems(driver: WebDriver): Promise<void> {
  await driver.executeScript(`
    window.__consoleProblems = [];
    for (const level of ["error", "warn"]) {
      const original = console[level].bind(console);
      console[level] = (...args) => {
        window.__consoleProblems.push(args.map((a) => { try { return typeof a === "string" ? a : JSON.stringify(a); } catch { return String(a); } }).join(" "));
        original(...args);
      };
    }
  `);
}

async function consoleProblems(driver: WebDriver): Promise<string> {
  return (await driver.executeScript<string[] | undefined>("return window.__consoleProblems;"))?.join("\n") ?? "";
}

async function openCard(card: WebElement): Promise<void> {
  await card.findElement(By.css('button[aria-label="Show members"]')).click();
}

describe("Workspaces, invitations and members", () => {
  withLocalServices("workspaces");

  // A: the owner, in the suite's program; B: the invited user, in a second program on a desktop of its own.
  const owner = withRunningApp("workspaces-owner");
  let guestApp: RunningApp | undefined;
  let newcomerApp: RunningApp | undefined;
  after(async () => {
    await guestApp?.stop();
    await newcomerApp?.stop();
  });
  const stamp = Date.now();
  const ownerEmail = `ada.lovelace.${stamp}@example.com`;
  const guestEmail = `grace.hopper.${stamp}@example.com`;
  const newcomerEmail = `katherine.johnson.${stamp}@example.com`;
  const personalName = `${nameFromEmail(ownerEmail)} - personal`;
  let workspaceId = "";

  owner.step("the invited user signs up on another machine", async () => {
    guestApp = await RunningApp.launch("workspaces-guest");
    await signUpWithPersonalWorkspace(guestApp.driver, guestEmail);
  });

  owner.step('a new user is offered "<name> - personal" as a personal workspace', async ({ driver }) => {
    await (await visible(driver, 'input[placeholder="Email"]', undefined, 30_000)).sendKeys(ownerEmail);
    await (await button(driver, "Send email code")).click();
    const codes = await waitFor("the code to arrive in the mailbox", async () => {
      const sent = await mailboxCodes(ownerEmail);
      return sent.length > 0 ? sent : undefined;
    });
    await (await visible(driver, 'input[autocomplete="one-time-code"]')).sendKeys(codes[codes.length - 1]!);
    await (await visible(driver, 'button[role="checkbox"]')).click();
    await (await button(driver, "Submit")).click();
    await waitForPath(driver, CREATE_PATH);
    await visible(driver, "h1", "Create personal workspace");
    const field = await visible(driver, 'input[placeholder="Enter workspace name"]');
    assert.equal(await field.getAttribute("value"), personalName);
    assert.equal((await pageUrl(driver)).searchParams.get("clerkId")?.startsWith("user_"), true);
  });

  owner.step('a name of 101 characters shows "Workspace name is too long" and keeps the button disabled', async ({ driver }) => {
    const field = await visible(driver, 'input[placeholder="Enter workspace name"]');
    await replaceText(driver, field, "w".repeat(101));
    await visible(driver, "p", "Workspace name is too long");
    const create = await button(driver, "Create Personal Workspace");
    assert.equal(await create.isEnabled(), false, "the button while the name is too long");
    await field.sendKeys(Key.BACK_SPACE);
    await waitFor(
      "the message to go and the button to enable at 100 characters",
      async () => (await create.isEnabled()) && (await driver.findElements(By.xpath("//p[.='Workspace name is too long']"))).length === 0,
    );
    await replaceText(driver, field, personalName);
    assert.equal(await field.getAttribute("value"), personalName);
  });

  owner.step("creating it opens the new workspace, listed under My Workspaces", async ({ driver }) => {
    await keepConsoleProblems(driver);
    await (await button(driver, "Create Personal Workspace")).click();
    const notePath = await waitForPath(driver, /^\/app\/co_[^/]+\/[^/]+\/?$/, 60_000).catch(async (error: Error) => {
      throw new Error(`${error.message}; the page reported:\n${await consoleProblems(driver)}`);
    });
    workspaceId = notePath.split("/")[2]!;
    await openWorkspaces(driver);
    await visible(driver, "h2", "My Workspaces");
    const mine = await cardNamed(driver, "my-workspaces", personalName);
    assert.ok(mine, "the new workspace is mine");
    assert.equal((await cardsIn(driver, "shared-workspaces")).size, 0, "nothing is shared with a new user");
  });

  owner.step("the owner invites the other user by address", async ({ driver }) => {
    const card = await cardNamed(driver, "my-workspaces", personalName);
    await openCard(card);
    await waitFor("the owner's row", async () => (await rowsOf(card)).some((row) => row.endsWith("owner")));
    await (await button(driver, "Invite User")).click();
    await visible(driver, "h2", "Invite to Workspace");
    const send = await button(driver, "Send Invite");
    assert.equal(await send.isEnabled(), false, "Send Invite with an empty address");
    await (await visible(driver, 'input[type="email"]')).sendKeys(guestEmail);
    await send.click();
    const toast = await shownToast(driver);
    assert.deepEqual(toast, { title: "Success", description: "User invited successfully" });
    await (await button(driver, "Cancel")).click();
    await waitFor("the dialog to close", async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0);
    await waitFor("the invitation row", async () => (await rowsOf(card)).includes(`${guestEmail} (Invitation)`));
  });

  owner.step('the invited user accepts and finds the workspace under "Shared with me"', async () => {
    const driver = guestApp!.driver;
    await openWorkspaces(driver);
    const invitation = await pendingInvitation(driver);
    const text = await invitation.getText();
    assert.ok(text.includes(personalName), `the invitation names the workspace: ${text}`);
    assert.ok(text.includes(`Invited by ${ownerEmail}`), `the invitation names the inviter: ${text}`);
    await (await button(driver, "Accept Invitation")).click();
    await cardNamed(driver, "shared-workspaces", personalName);
    await waitFor("the invitation to go", async () => (await driver.findElements(By.css('[data-testid="workspace-invitation"]'))).length === 0, { timeoutMs: 30_000 });
  });

  owner.step("the owner sees the new member and removes them", async ({ driver }) => {
    const card = await cardNamed(driver, "my-workspaces", personalName);
    const remove = await waitFor("the member's remove button", async () => {
      const buttons = await card.findElements(By.css('[data-testid="member-row"] button[aria-label^="Remove "]'));
      return buttons[0];
    }, { timeoutMs: 30_000 });
    await remove.click();
    const toast = await waitFor("the removal's toast", async () => {
      const shown = await shownToast(driver);
      return shown.description === "User removed successfully" ? shown : undefined;
    });
    assert.equal(toast.title, "Success");
    await waitFor("only the owner to be listed", async () => (await card.findElements(By.css('[data-testid="member-row"]'))).length === 1, { timeoutMs: 30_000 });
  });

  owner.step("the removed user can no longer load the workspace", async () => {
    const driver = guestApp!.driver;
    await driver.get(`app://localhost/app/${workspaceId}`);
    await visible(driver, "h1", "Unauthorized", 30_000);
    await visible(driver, "p", "You do not have access to this workspace");
  });

  owner.step("the owner invites an address that has no account yet", async ({ driver }) => {
    const card = await cardNamed(driver, "my-workspaces", personalName);
    await (await button(driver, "Invite User")).click();
    await visible(driver, "h2", "Invite to Workspace");
    await (await visible(driver, 'input[type="email"]')).sendKeys(newcomerEmail);
    await (await button(driver, "Send Invite")).click();
    // The removal's toast may still be showing; wait for the invitation's.
    const toast = await waitFor("the invitation's toast", async () => {
      const shown = await shownToast(driver);
      return shown.description === "User invited successfully" ? shown : undefined;
    });
    assert.equal(toast.title, "Success");
    await (await button(driver, "Cancel")).click();
    await waitFor("the dialog to close", async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0);
    await waitFor("the invitation row", async () => (await rowsOf(card)).includes(`${newcomerEmail} (Invitation)`));
  });

  owner.step("the invited person signs up and finds the invitation without asking for it", async () => {
    newcomerApp = await RunningApp.launch("workspaces-newcomer");
    const driver = newcomerApp.driver;
    await signUpWithPersonalWorkspace(driver, newcomerEmail);
    // The header counts it at once: the metadata held it when the account was made (no resync, no reload).
    const link = await waitFor(
      'the header\'s "Invitations" with a count of 1',
      async () => {
        for (const a of await driver.findElements(By.css('a[href="/app/mgmt/workspace-select"]'))) {
          if (/^Invitations\s*1$/.test((await a.getText()).trim())) return a;
        }
        return undefined;
      },
      { timeoutMs: 30_000 },
    );
    await link.click();
    await waitForPath(driver, SELECT_PATH);
    const invitation = await waitFor("the invitation row", async () => (await driver.findElements(By.css('[data-testid="workspace-invitation"]')))[0]);
    const text = await invitation.getText();
    assert.ok(text.includes(personalName) && text.includes(`Invited by ${ownerEmail}`), `the invitation: ${text}`);
  });

  owner.step("pressing Accept twice and again while it works joins the workspace without an error", async () => {
    const driver = newcomerApp!.driver;
    const accept = await button(driver, "Accept Invitation");
    await driver.actions({ async: true }).doubleClick(accept).perform();
    // Press again whenever the button can be pressed, until the invitation has gone.
    let pressesWhileWorking = 0;
    await waitFor(
      "the invitation to go",
      async () => {
        const errors = await driver.findElements(By.xpath("//p[.='Error occured while accepting invitation']"));
        if (errors.length > 0) throw new Error(`the accept failed after ${pressesWhileWorking} more presses`);
        const rows = await driver.findElements(By.css('[data-testid="workspace-invitation"] button'));
        if (rows.length === 0) return true;
        if (await rows[0]!.isEnabled().catch(() => false)) {
          pressesWhileWorking++;
          await rows[0]!.click().catch(() => undefined);
        }
        return false;
      },
      { timeoutMs: 30_000, intervalMs: 50 },
    );
    assert.equal(pressesWhileWorking, 0, "the button stayed disabled until the accept was done");
    await cardNamed(driver, "shared-workspaces", personalName);
    assert.equal((await driver.findElements(By.xpath("//p[.='Error occured while accepting invitation']"))).length, 0);
  });

  owner.step("the owner sees the newcomer among the members and the invitation gone", async ({ driver }) => {
    const card = await cardNamed(driver, "my-workspaces", personalName);
    await waitFor(
      "the newcomer's member row in place of the invitation",
      async () => {
        const rows = await rowsOf(card);
        return !rows.includes(`${newcomerEmail} (Invitation)`) && (await card.findElements(By.css('[data-testid="member-row"]'))).length === 2;
      },
      { timeoutMs: 30_000 },
    );
  });
});

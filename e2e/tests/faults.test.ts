// Typing through faults: the program killed outright keeps what was typed a second before; the sync server
// going away and coming back loses nothing typed meanwhile, which reaches the other machine once it is back;
// two people typing into one note at the same moment both keep their words; a trap inside the sync engine
// reloads the page by itself, and what the sync server had taken before it is still there; once the
// authentication service has lost its sessions, the next person to sign up on that computer gets a sync account
// and a workspace of their own, not the last user's.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { after, before, describe, test } from "node:test";
import { Key, type WebDriver } from "selenium-webdriver";
import { nameFromEmail } from "../../packages/utils/src/strings.ts";
import {
  RunningApp,
  repoRoot,
  servicesMode,
  shellBinary,
  signUpWithPersonalWorkspace,
  startLocalServicesWithSync,
  type LocalServices,
  waitFor,
  withRunningApp,
} from "../src/index.ts";
import {
  acceptInvitation,
  blockTexts,
  intoEditor,
  inviteMember,
  newNote,
  noteReads,
  placeCaret,
  startAgainDriven,
  typeKeys,
} from "../src/editor-notes.ts";
import { consoleMessages } from "../src/frame-chat.ts";
import { processesTagged } from "../src/processes.ts";
import { programFile } from "../src/relaunch.ts";
import { runMarker } from "../src/run.ts";
import { authUserByEmail, chooseEndingItem, storedSyncAccount } from "../src/signin-program.ts";

/** Sync between two programs on a loaded machine can take a while; a reconnection waits out its back-off too. */
const SYNC_MS = 90_000;
/** The note once Ada and Grace have typed into it at the same moment. */
const BOTH_WORDS = ["Field notes by Ada", "kept words", "written offline and by Grace"];

describe("Typing through faults", { skip: servicesMode !== "none" && "the suite takes the sync server and the authentication service away itself" }, () => {
  let services: LocalServices | undefined;
  let servicesDir = "";
  before(async () => {
    servicesDir = fs.mkdtempSync(path.join(repoRoot, ".e2e-data-faults-"));
    services = await startLocalServicesWithSync(servicesDir, path.join(servicesDir, "sync", "sync.sqlite"));
  });
  after(async () => {
    await services?.stop();
    if (servicesDir) fs.rmSync(servicesDir, { recursive: true, force: true });
  });

  const ada = withRunningApp("faults-ada");
  let grace: RunningApp | undefined;
  // Ada's program as started again after the kill; the later steps drive it.
  let adaAgain: WebDriver | undefined;
  after(async () => {
    await adaAgain?.quit().catch(() => undefined);
    await grace?.stop();
  });
  const stamp = Date.now();
  const adaEmail = `ada.lovelace.${stamp}@example.com`;
  const graceEmail = `grace.hopper.${stamp}@example.com`;
  let noteUrl = "";
  const again = (): WebDriver => {
    assert.ok(adaAgain, "Ada's program was started again");
    return adaAgain;
  };

  ada.step("Ada signs up and starts a note", async ({ driver }) => {
    const workspaceId = await signUpWithPersonalWorkspace(driver, adaEmail);
    const entryId = await newNote(driver);
    noteUrl = `app://localhost/app/${workspaceId}/${entryId}`;
    await intoEditor(driver);
    await typeKeys(driver, "Field notes");
    await noteReads(driver, ["Field notes"], "the first words in the editor", 10_000);
  });

  test("the program killed while Ada types keeps every word typed a second before", async () => {
    const { app } = ada;
    await typeKeys(app.driver, Key.ENTER, "kept words");
    await noteReads(app.driver, ["Field notes", "kept words"], "the second paragraph in the editor", 10_000);
    // Words typed more than a second before the kill must survive it; what comes after may or may not.
    await sleep(1_200);
    await typeKeys(app.driver, " and maybe");
    process.kill(app.pid, "SIGKILL");
    await waitFor("the killed program to be gone", () => !app.running, { timeoutMs: 10_000 });

    adaAgain = await startAgainDriven(app);
    await waitFor("the program to come back signed in", async () => (await again().getCurrentUrl()).startsWith("app://localhost/app/"), {
      timeoutMs: 60_000,
    });
    await again().get(noteUrl);
    // The local store and the sync server may each hold a later keystroke, and hand it over at different
    // moments: take the note once it has read the same for two seconds.
    let last = { text: "", since: 0 };
    const blocks = await waitFor("the note to load after the kill and settle", async () => {
      const shown = await blockTexts(again());
      if (shown[0] !== "Field notes") return undefined;
      const text = JSON.stringify(shown);
      if (text !== last.text) last = { text, since: Date.now() };
      return Date.now() - last.since >= 2_000 ? shown : undefined;
    }, { timeoutMs: 30_000, intervalMs: 250 });
    assert.equal(blocks.length, 2, `the note keeps both paragraphs: ${JSON.stringify(blocks)}`);
    assert.ok(blocks[1]!.startsWith("kept words"), `the words typed before the kill: ${JSON.stringify(blocks)}`);
    // Go on from a known text, whatever the last keystrokes left.
    await intoEditor(again());
    await placeCaret(again(), blocks[1]!, blocks[1]!.length);
    for (let i = blocks[1]!.length; i > "kept words".length; i--) await typeKeys(again(), Key.BACK_SPACE);
    await noteReads(again(), ["Field notes", "kept words"], "the note back to its kept words", 10_000);
  });

  test("Grace joins on another machine and opens the note", async () => {
    grace = await RunningApp.launch("faults-grace");
    await signUpWithPersonalWorkspace(grace.driver, graceEmail);
    const workspaceName = `${nameFromEmail(adaEmail)} - personal`;
    await inviteMember(again(), workspaceName, graceEmail);
    await acceptInvitation(grace.driver, workspaceName);
    await again().get(noteUrl);
    await grace.driver.get(noteUrl);
    await noteReads(again(), ["Field notes", "kept words"], "the note open again on Ada's machine");
    await noteReads(grace.driver, ["Field notes", "kept words"], "Ada's note on Grace's machine", SYNC_MS);
  });

  test("while the sync server is away Ada's words stay with her, and reach Grace once it is back", async () => {
    await services!.stopSync();
    await intoEditor(again());
    await placeCaret(again(), "kept words", "kept words".length);
    await typeKeys(again(), Key.ENTER, "written offline");
    await noteReads(again(), ["Field notes", "kept words", "written offline"], "the words typed while the server is away", 10_000);
    // Grace cannot have them yet: nothing carries them.
    assert.deepEqual(await blockTexts(grace!.driver), ["Field notes", "kept words"], "Grace's note while the server is away");

    await services!.startSync();
    await noteReads(grace!.driver, ["Field notes", "kept words", "written offline"], "the offline words on Grace's machine", SYNC_MS);
    await noteReads(again(), ["Field notes", "kept words", "written offline"], "Ada's note after the server is back", 10_000);
  });

  test("Ada and Grace typing into the note at the same moment both keep their words", async () => {
    await intoEditor(again());
    await placeCaret(again(), "Field notes", "Field notes".length);
    await intoEditor(grace!.driver);
    await placeCaret(grace!.driver, "written offline", "written offline".length);
    await Promise.all([typeKeys(again(), " by Ada"), typeKeys(grace!.driver, " and by Grace")]);
    await noteReads(again(), BOTH_WORDS, "both people's words on Ada's machine", SYNC_MS);
    await noteReads(grace!.driver, BOTH_WORDS, "both people's words on Grace's machine", SYNC_MS);
  });

  test("a trap inside the sync engine reloads the page by itself, and the note comes back with the words the sync server had taken just before", async () => {
    const driver = grace!.driver;
    // Words Grace types right before the trap, taken by the sync server: Ada's machine has them.
    const [last] = BOTH_WORDS.slice(-1);
    await intoEditor(driver);
    await placeCaret(driver, last!, last!.length);
    await typeKeys(driver, " today");
    const acknowledged = [...BOTH_WORDS.slice(0, -1), `${last} today`];
    await noteReads(again(), acknowledged, "Grace's last words on Ada's machine", SYNC_MS);
    // A real trap earlier on this page (WebKit has been seen to raise one while a workspace loads) has
    // reloaded it already, and a second fault within a minute of that is only logged: the step starts
    // without the mark of such a reload, and says when there was one.
    const earlier = await driver.executeScript<string | null>(`
      const mark = sessionStorage.getItem("sundew:sync-engine-reload");
      sessionStorage.removeItem("sundew:sync-engine-reload");
      return mark;
    `);
    if (earlier) console.log(`Grace's page had reloaded after a trap of its own at ${new Date(Number(earlier)).toISOString()}`);
    // A mark that lives as long as this page does, and a trap the engine would raise, left unhandled.
    await driver.executeScript(`
      window.beforeTrap = true;
      setTimeout(() => Promise.reject(new WebAssembly.RuntimeError("Out of bounds memory access")));
    `);
    await waitFor("the page to reload", async () => !(await driver.executeScript<boolean>("return window.beforeTrap === true")), {
      timeoutMs: 30_000,
    }).catch((error: Error) => {
      const told = consoleMessages(grace!).filter((message) => message.includes("sync engine"));
      throw new Error(`${error.message}; the page said of the sync engine: ${JSON.stringify(told)}`);
    });
    // The reloaded page says what the reload was for.
    const fault = await driver.executeScript<string | null>('return sessionStorage.getItem("sundew:sync-engine-fault");');
    assert.match(fault ?? "", /^RuntimeError: Out of bounds memory access/, "the fault kept for the reloaded page");
    await noteReads(driver, acknowledged, "the note after the automatic reload", 30_000);
    await noteReads(again(), acknowledged, "Ada's note after Grace's reload", 10_000);
  });

  test("after the authentication service lost Ada's session, a new person signing up on her computer gets a sync account and a workspace of their own", async () => {
    const adaAccount = await storedSyncAccount(again());
    assert.equal(adaAccount?.provider, "clerk", "Ada's page keeps her sync account's secret");
    // The program ends with its settings menu's "Shutdown"; the process to wait for is the one started again.
    const program = fs.realpathSync(shellBinary);
    const programRuns = () => processesTagged(runMarker, ada.app.run.id).some((pid) => programFile(pid) === program);
    await chooseEndingItem(again(), "Shutdown");
    await waitFor("Ada's program to end", () => !programRuns(), { timeoutMs: 20_000 });
    await adaAgain?.quit().catch(() => undefined);
    adaAgain = undefined;
    // Its data lost, the service no longer knows the session Ada's program was left with.
    await services!.restartAuthAnew();
    adaAgain = await startAgainDriven(ada.app);
    await waitFor("the sign-in screen", async () => (await again().getCurrentUrl()) === "app://localhost/signin", { timeoutMs: 60_000 });
    await waitFor("Ada's sync account's secret to be dropped", async () => (await storedSyncAccount(again()))?.accountID !== adaAccount!.accountID, {
      timeoutMs: 30_000,
    });
    const alanEmail = `alan.turing.${stamp}@example.com`;
    const workspaceId = await signUpWithPersonalWorkspace(again(), alanEmail);
    assert.ok(workspaceId, "Alan's personal workspace opened");
    const alanAccount = await storedSyncAccount(again());
    assert.equal(alanAccount?.provider, "clerk");
    assert.notEqual(alanAccount?.accountID, adaAccount!.accountID, "Alan's page holds a sync account other than Ada's");
    const alan = await authUserByEmail(alanEmail);
    assert.equal(alan?.unsafe_metadata.jazzAccountID, alanAccount?.accountID, "the authentication service names the page's sync account as Alan's");
  });
});

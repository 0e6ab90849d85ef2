// The note editor between two people and across a restart: Ada writes a note and shares her workspace with
// Grace, who works on another machine; each sees what the other types, Ada's caret stays where she left it
// while Grace's paragraph arrives, and after Ada quits and starts the program again the note is still there.
import assert from "node:assert/strict";
import { after, describe, test } from "node:test";
import { Key, type WebDriver } from "selenium-webdriver";
import { nameFromEmail } from "../../packages/utils/src/strings.ts";
import { RunningApp, signUpWithPersonalWorkspace, waitFor, withRunningApp } from "../src/index.ts";
import { withLocalServices } from "../src/local-services.ts";
import {
  acceptInvitation,
  caretOf,
  intoEditor,
  inviteMember,
  newNote,
  noteReads,
  openNoteIds,
  placeCaret,
  shutdownAndStartAgain,
  typeKeys,
} from "../src/editor-notes.ts";

/** Sync between two programs on a loaded machine can take a while. */
const SYNC_MS = 60_000;

describe("Editing a note on two machines and across a restart", () => {
  withLocalServices("editor");

  const ada = withRunningApp("editor-ada");
  let grace: RunningApp | undefined;
  let restarted: WebDriver | undefined;
  after(async () => {
    await restarted?.quit().catch(() => undefined);
    await grace?.stop();
  });
  const stamp = Date.now();
  const adaEmail = `ada.lovelace.${stamp}@example.com`;
  const graceEmail = `grace.hopper.${stamp}@example.com`;
  let noteUrl = "";

  ada.step("Ada signs up and writes a note of two paragraphs", async ({ driver }) => {
    await signUpWithPersonalWorkspace(driver, adaEmail);
    await newNote(driver);
    const { workspaceId, entryId } = await openNoteIds(driver);
    assert.match(workspaceId, /^co_/, "the note's workspace is in the address");
    noteUrl = `app://localhost/app/${workspaceId}/${entryId}`;
    await intoEditor(driver);
    await typeKeys(driver, "Shopping list", Key.ENTER, "milk and bread");
    await noteReads(driver, ["Shopping list", "milk and bread"], "the typed text in the editor", 10_000);
  });

  ada.step("Grace signs up on another machine and accepts Ada's invitation", async ({ driver }) => {
    grace = await RunningApp.launch("editor-grace");
    await signUpWithPersonalWorkspace(grace.driver, graceEmail);
    const workspaceName = `${nameFromEmail(adaEmail)} - personal`;
    await inviteMember(driver, workspaceName, graceEmail);
    await acceptInvitation(grace.driver, workspaceName);
    await driver.get(noteUrl);
    await grace.driver.get(noteUrl);
    await noteReads(driver, ["Shopping list", "milk and bread"], "Ada's note open again on her machine");
    await noteReads(grace.driver, ["Shopping list", "milk and bread"], "Ada's note on Grace's machine", SYNC_MS);
  });

  ada.step("what Ada types shows on Grace's screen", async ({ driver }) => {
    await intoEditor(driver);
    await placeCaret(driver, "milk and bread", "milk and bread".length);
    await typeKeys(driver, " and eggs");
    await noteReads(grace!.driver, ["Shopping list", "milk and bread and eggs"], "Ada's words on Grace's machine", SYNC_MS);
  });

  ada.step("Grace adds a first paragraph; Ada sees it and her caret stays where she left it", async ({ driver }) => {
    await placeCaret(driver, "milk and bread and eggs", 4);

    await intoEditor(grace!.driver);
    await placeCaret(grace!.driver, "Shopping list", 0);
    await typeKeys(grace!.driver, "From Grace", Key.ENTER);
    await noteReads(grace!.driver, ["From Grace", "Shopping list", "milk and bread and eggs"], "Grace's paragraph on her machine", 10_000);

    await noteReads(driver, ["From Grace", "Shopping list", "milk and bread and eggs"], "Grace's paragraph on Ada's machine", SYNC_MS);
    assert.deepEqual(await caretOf(driver), { blockText: "milk and bread and eggs", offset: 4 }, "Ada's caret after the remote change");
    // Ada goes on typing where she was.
    await typeKeys(driver, "y");
    await noteReads(driver, ["From Grace", "Shopping list", "milky and bread and eggs"], "Ada's letter at her caret", 10_000);
    await noteReads(grace!.driver, ["From Grace", "Shopping list", "milky and bread and eggs"], "Ada's letter on Grace's machine", SYNC_MS);
  });

  // From here on Ada's first program has ended on purpose; the step drives the one started again.
  test("Ada quits and starts the program again: the note is still there", async () => {
    const { app } = ada;
    // Both machines hold the last edit, so it has left Ada's program before she quits.
    await noteReads(app.driver, ["From Grace", "Shopping list", "milky and bread and eggs"], "the note before quitting");
    restarted = await shutdownAndStartAgain(app, app.driver);
    await waitFor("the program to come back signed in", async () => (await restarted!.getCurrentUrl()).startsWith("app://localhost/app/"), {
      timeoutMs: 60_000,
    });
    await restarted.get(noteUrl);
    await noteReads(restarted, ["From Grace", "Shopping list", "milky and bread and eggs"], "the note after starting again");
  });
});

// Starting the program while it already runs: the new process hands over and leaves; one window stays.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { startPage, windowTitle, within, withRunningApp } from "../src/index.ts";

describe("Starting the program while it runs", () => {
  const suite = withRunningApp("second-launch");

  suite.step("the page of the running program is loaded", async (app) => {
    await app.mainWindow();
    await app.pageLoaded();
    await app.inPage("window.__e2eBeforeSecondStart = 'kept'; return null;");
  });

  const launches: [string, string[]][] = [
    ["a plain second start", []],
    ["a second start with a link of the program's scheme", ["vovudoveriv://open/note/1"]],
    ["a second start with a file argument", ["/tmp/some-note.md"]],
  ];
  for (const [name, args] of launches) {
    suite.step(`${name} exits with code 0 and no second window appears`, async (app) => {
      const window = await app.mainWindow();
      const second = app.startAgain(args);
      const status = await within("the second process to exit", second.exited, 20_000);
      assert.deepEqual(status, { code: 0, signal: null }, "exit status of the second process");
      assert.deepEqual(await app.x11.windowsTitled(windowTitle), [window], `windows titled "${windowTitle}"`);
    });
  }

  suite.step("the running program goes on with its page as it was", async (app) => {
    assert.equal(await app.inPage("return window.__e2eBeforeSecondStart;"), "kept", "the page was not reloaded");
    assert.equal(await app.documentLoadedFrom(), startPage);
    assert.doesNotMatch(await app.driver.getCurrentUrl(), /vovudoveriv|some-note/, "the arguments were not acted on");
  });
});

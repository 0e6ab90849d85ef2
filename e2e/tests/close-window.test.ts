// Closing the window: it hides, the program and its page go on, and starting the program again brings it back.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { hidden, shownWithFocus } from "../src/desktop-windows.ts";
import { startPage, windowTitle, within, withRunningApp } from "../src/index.ts";

describe("Closing the window", () => {
  const suite = withRunningApp("close-window");
  let window = 0;

  suite.step("the program runs with its window shown", async (app) => {
    window = await app.mainWindow();
    assert.equal(await app.x11.pidOf(window), app.pid, "the window belongs to the program");
    await app.pageLoaded();
    await app.inPage("window.__e2eBeforeClose = 'kept'; return null;");
  });

  suite.step("pressing Alt+F4 on the window hides it", async (app) => {
    // The key goes to the focused window: wait until the window manager has given it the focus.
    await app.x11.activate(window);
    await shownWithFocus(app, window);
    await app.x11.press("alt+F4");
    await hidden(app, window);
    assert.deepEqual(await app.x11.windowsTitled(windowTitle), [], "no visible window is left");
    assert.deepEqual(
      await app.x11.windowsTitled(windowTitle, { includeHidden: true }),
      [window],
      "the window still exists",
    );
  });

  suite.step("the program keeps running and its page is as it was", async (app) => {
    assert.equal(app.running, true, `process ${app.pid} is still running`);
    assert.equal(await app.inPage("return window.__e2eBeforeClose;"), "kept", "the page was not reloaded");
    assert.equal(await app.documentLoadedFrom(), startPage);
  });

  suite.step("starting the program again shows the hidden window and gives it the focus", async (app) => {
    const second = app.startAgain();
    const status = await within("the second process to exit", second.exited, 20_000);
    assert.deepEqual(status, { code: 0, signal: null }, "exit status of the second process");
    await shownWithFocus(app, window);
    assert.deepEqual(await app.x11.windowsTitled(windowTitle), [window]);
    const geometry = await app.x11.geometry(window);
    assert.deepEqual({ width: geometry.width, height: geometry.height }, { width: 800, height: 600 });
    assert.equal(await app.inPage("return window.__e2eBeforeClose;"), "kept");
  });

  suite.step("closing it once more hides it again", async (app) => {
    await app.x11.press("alt+F4");
    await hidden(app, window);
  });
});

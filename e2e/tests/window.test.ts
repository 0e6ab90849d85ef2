// Starting the program: the window "main" as a person sees it on the desktop.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { screen, windowTitle, withRunningApp, X11 } from "../src/index.ts";

describe("Starting the program", () => {
  const suite = withRunningApp("window");

  suite.step(`a window titled "${windowTitle}" opens`, async (app) => {
    const window = await app.mainWindow();
    assert.equal(await app.x11.title(window), windowTitle);
  });

  suite.step("the window is 800 by 600 and centred on the screen", async (app) => {
    const window = await app.mainWindow();
    const size = await app.x11.screenSize();
    assert.deepEqual(size, { width: screen.width, height: screen.height });
    const geometry = await app.x11.geometry(window);
    assert.deepEqual(
      { width: geometry.width, height: geometry.height },
      { width: 800, height: 600 },
      "inner size of the window",
    );
    // Centred: equal room on either side (one pixel of rounding allowed).
    assert.ok(Math.abs(geometry.x - (size.width - geometry.width) / 2) <= 1, `x = ${geometry.x}`);
    assert.ok(Math.abs(geometry.y - (size.height - geometry.height) / 2) <= 1, `y = ${geometry.y}`);
  });

  suite.step("the page fills the window: the web view is 800 by 600 too", async (app) => {
    await app.pageLoaded();
    const viewport = await app.inPage<{ width: number; height: number }>(
      "return { width: window.innerWidth, height: window.innerHeight };",
    );
    assert.deepEqual(viewport, { width: 800, height: 600 });
  });

  suite.step("the window has no frame or title bar from the window manager", async (app) => {
    const window = await app.mainWindow();
    const hints = await app.x11.motifHints(window);
    assert.ok(X11.asksForNoDecorations(hints), `the window asks for no decorations (hints: ${JSON.stringify(hints)})`);
    assert.deepEqual(await app.x11.frameExtents(window), { left: 0, right: 0, top: 0, bottom: 0 });
  });

  suite.step("the window has the input focus", async (app) => {
    const window = await app.mainWindow();
    assert.equal(await app.x11.activeWindow(), window);
  });
});

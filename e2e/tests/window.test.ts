// Starting the program: the window "main" as a person sees it on the desktop, and the caption buttons and the
// strip the page draws on it: minimise, maximise and restore, dragging the window about, closing it.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { screen, waitFor, windowTitle, withRunningApp, X11 } from "../src/index.ts";
import { hidden } from "../src/desktop-windows.ts";
import {
  captionButton,
  countPagePresses,
  isMaximized,
  isMinimized,
  maximizeGlyph,
  pagePresses,
} from "../src/frame-chat.ts";
import { pointerDrag } from "../src/x11.ts";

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

  suite.step("the caption's minimise button minimises the window; activating it brings the window back", async (app) => {
    const window = await app.mainWindow();
    await (await captionButton(app, "minimize")).click();
    await waitFor("the window to be minimised", () => isMinimized(app, window));
    assert.equal(app.running, true, "the program keeps running");
    await app.x11.activate(window);
    await waitFor("the window to show again", async () => (await app.x11.isViewable(window)) && !(await isMinimized(app, window)));
  });

  suite.step("the maximise button maximises the window and shows the restore glyph; pressed again it restores", async (app) => {
    const window = await app.mainWindow();
    const restored = await maximizeGlyph(app);
    assert.equal(restored.label, "Maximize");
    assert.notEqual(restored.drawing, "", "the button draws an icon");
    const before = await app.x11.geometry(window);

    await (await captionButton(app, "maximize")).click();
    await waitFor("the window to be maximised", () => isMaximized(app, window));
    await waitFor("the window to fill the screen", async () => {
      const { x, y, width, height } = await app.x11.geometry(window);
      return x === 0 && y === 0 && width === screen.width && height === screen.height;
    });
    const maximized = await waitFor("the glyph to follow", async () => {
      const glyph = await maximizeGlyph(app);
      return glyph.drawing !== restored.drawing ? glyph : undefined;
    });
    assert.equal(maximized.label, "Restore");

    await (await captionButton(app, "maximize")).click();
    await waitFor("the window to be restored", async () => !(await isMaximized(app, window)));
    await waitFor("the window to have its size and place back", async () => {
      const now = await app.x11.geometry(window);
      return now.x === before.x && now.y === before.y && now.width === 800 && now.height === 600;
    });
    await waitFor("the glyph to follow back", async () => {
      const glyph = await maximizeGlyph(app);
      return glyph.drawing === restored.drawing && glyph.label === "Maximize";
    });
  });

  suite.step("dragging the strip left of the buttons moves the window with the pointer", async (app) => {
    const window = await app.mainWindow();
    await captionButton(app, "close");
    await countPagePresses(app);
    const before = await app.x11.geometry(window);
    const from = { x: before.x + 200, y: before.y + 16 };
    const by = { x: -150, y: 120 };
    const pressed = await pagePresses(app);
    await pointerDrag(app.x11, from, { x: from.x + by.x, y: from.y + by.y }, {
      afterPress: () => waitFor("the page to get the press", async () => (await pagePresses(app)) > pressed).then(() => undefined),
    });
    const moved = await waitFor("the window to move", async () => {
      const now = await app.x11.geometry(window);
      return now.x !== before.x || now.y !== before.y ? now : undefined;
    });
    await waitFor(
      "the window to come to rest where the pointer took it",
      async () => {
        const now = await app.x11.geometry(window);
        return now.x === before.x + by.x && now.y === before.y + by.y;
      },
      { timeoutMs: 5_000 },
    ).catch(async (error: Error) => {
      throw new Error(`${error.message}; moved to ${JSON.stringify(moved)} from ${JSON.stringify(before)}`);
    });
    const after = await app.x11.geometry(window);
    assert.deepEqual({ width: after.width, height: after.height }, { width: 800, height: 600 }, "a drag does not resize");
  });

  suite.step("a double press on the strip maximises the window and the glyph follows; another restores it", async (app) => {
    const window = await app.mainWindow();
    const restored = await maximizeGlyph(app);
    const before = await app.x11.geometry(window);
    const doublePress = async () => {
      const { x, y } = await app.x11.geometry(window);
      // No --sync: the pointer may already rest there, and then no motion would ever come.
      await app.x11.xdotool("mousemove", String(x + 200), String(y + 16));
      // GTK counts a press within twice its double-click time (2 x 400 ms) of the pair before as a triple press:
      // the two below come later than that, so that they make a double press of their own.
      await new Promise((resolve) => setTimeout(resolve, 1_000));
      await app.x11.xdotool("click", "--repeat", "2", "--delay", "60", "1");
    };
    await doublePress();
    await waitFor("the window to be maximised", () => isMaximized(app, window));
    await waitFor("the glyph to follow", async () => (await maximizeGlyph(app)).label === "Restore");
    await doublePress();
    await waitFor("the window to be restored", async () => !(await isMaximized(app, window)));
    await waitFor("the glyph to follow back", async () => {
      const glyph = await maximizeGlyph(app);
      return glyph.label === "Maximize" && glyph.drawing === restored.drawing;
    });
    const after = await app.x11.geometry(window);
    assert.deepEqual(after, before, "the window is back where it was, at its size");
  });

  suite.step("the caption's close button hides the window and the program keeps running", async (app) => {
    const window = await app.mainWindow();
    await (await captionButton(app, "close")).click();
    await hidden(app, window);
    assert.deepEqual(await app.x11.windowsTitled(windowTitle, { includeHidden: true }), [window], "the window still exists");
  });
});

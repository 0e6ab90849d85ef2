// The OS-wide shortcut Super+Escape hides the focused window and, pressed again, shows it with the focus;
// the window's own close button of the title bar hides it too.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { hidden, shownWithFocus } from "../src/desktop-windows.ts";
import { waitFor, withRunningApp } from "../src/index.ts";

const registered = `return await window.__SUNDEW_INTERNALS__.invoke("plugin:global-shortcut|is_registered", { shortcut: "cmd+esc" });`;

describe("OS-wide show/hide shortcut", () => {
  const suite = withRunningApp("desktop-global-shortcut");
  let window = 0;

  suite.step("the page registers cmd+esc once it has mounted", async (app) => {
    window = await app.mainWindow();
    await app.pageLoaded();
    await waitFor("the shortcut to be registered", () => app.inPage<boolean>(registered));
  });

  suite.step("Super+Escape on the focused window hides it; the program goes on", async (app) => {
    await app.x11.activate(window);
    await app.x11.press("super+Escape");
    await waitFor("the window to be hidden", async () => !(await app.x11.isViewable(window)));
    assert.equal(app.running, true, `process ${app.pid} is still running`);
  });

  suite.step("pressed again, it shows the window and gives it the focus", async (app) => {
    assert.equal(await app.x11.isViewable(window), false, "the window is hidden before the second press");
    await app.x11.press("super+Escape");
    await waitFor("the window to show again", () => app.x11.isViewable(window));
    await waitFor("the window to have the focus", async () => (await app.x11.activeWindow()) === window);
  });

  suite.step("held down with the keyboard's auto-repeat, Super+Escape toggles once, on the press", async (app) => {
    await waitFor("the window to have the focus", async () => {
      await app.x11.activate(window);
      return (await app.x11.activeWindow()) === window;
    });
    await app.inPage<void>(`
      window.__heldChord = [];
      await window.__SUNDEW_INTERNALS__.listen("sundew://global-shortcut", (e) => window.__heldChord.push(e.payload.state));`);
    await app.x11.xdotool("keydown", "super+Escape");
    // Longer than the server's auto-repeat delay (660 ms by default), so the press repeats many times.
    await new Promise((r) => setTimeout(r, 2000));
    // Super first: the release of Escape then comes without the modifier and still ends the press.
    await app.x11.xdotool("keyup", "super");
    await app.x11.xdotool("keyup", "Escape");
    await waitFor("the release to arrive", () => app.inPage<boolean>(`return window.__heldChord.includes("Released");`));
    assert.deepEqual(await app.inPage<string[]>(`return window.__heldChord;`), ["Pressed", "Released"]);
    await hidden(app, window);
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await app.x11.isViewable(window), false, "one toggle: the window stays hidden");
    await app.x11.press("super+Escape");
    await shownWithFocus(app, window);
  });

  suite.step("the title bar's close button hides the window", async (app) => {
    await waitFor("the caption buttons", () =>
      app.inPage<boolean>(`return document.getElementById("sundew-caption-close") !== null;`),
    );
    const geometry = await app.x11.geometry(window);
    await app.x11.xdotool("mousemove", "--sync", String(geometry.x + geometry.width - 29), String(geometry.y + 16));
    await app.x11.xdotool("click", "1");
    await waitFor("the window to be hidden", async () => !(await app.x11.isViewable(window)));
    assert.equal(app.running, true, `process ${app.pid} is still running`);
    await app.x11.press("super+Escape");
    await waitFor("the window to show again", () => app.x11.isViewable(window));
  });
});

// The tray icon: the program registers a StatusNotifierItem with the desktop's tray (here a stand-in watcher on
// the run's private session bus); a press of any button on it hides, shows or raises the window "main" as
// toggle_main_window does. Without a tray on the bus the page still renders.
import assert from "node:assert/strict";
import { after, describe } from "node:test";
import { StandInTray, type TrayPress } from "../src/desktop-tray.ts";
import { waitFor, withRunningApp, type RunningApp } from "../src/index.ts";

/** The window on top of the stack, as the window manager reports it. */
async function topWindow(app: RunningApp): Promise<number | undefined> {
  const out = await app.x11.tool("xprop", ["-root", "_NET_CLIENT_LIST_STACKING"]);
  const ids = out.split("#")[1]?.split(",").map((id) => Number.parseInt(id.trim(), 16)) ?? [];
  return ids.at(-1);
}

async function shownWithFocus(app: RunningApp, window: number): Promise<void> {
  await waitFor("the window to show", () => app.x11.isViewable(window));
  await waitFor("the window to have the focus", async () => (await app.x11.activeWindow()) === window);
}

async function hidden(app: RunningApp, window: number): Promise<void> {
  await waitFor("the window to be hidden", async () => !(await app.x11.isViewable(window)));
  assert.equal(app.running, true, `process ${app.pid} is still running`);
}

describe("Tray icon", () => {
  let tray: StandInTray | undefined;
  let item = "";
  let window = 0;
  after(() => tray?.stop());
  const suite = withRunningApp("desktop-tray", () => ({
    prepare: async (run) => {
      tray = await StandInTray.start(String(run.env.DBUS_SESSION_BUS_ADDRESS));
    },
  }));

  suite.step("the program registers one tray item showing its 32 by 32 icon, without a menu", async (app) => {
    item = await tray!.registeredItem();
    window = await app.mainWindow();
    const pixmaps = (await tray!.property(item, "IconPixmap")) as [number, number, Buffer][];
    assert.equal(pixmaps.length, 1);
    const [width, height, argb] = pixmaps[0];
    assert.deepEqual([width, height, argb.length], [32, 32, 32 * 32 * 4]);
    assert.ok(argb.some((byte) => byte !== 0), "the icon has visible pixels");
    assert.equal(await tray!.property(item, "ItemIsMenu"), false);
    assert.equal(await tray!.property(item, "Menu"), "/NO_DBUSMENU");
    assert.equal(await tray!.property(item, "Status"), "Active");
    assert.equal(tray!.items.length, 1);
  });

  const cycles: [TrayPress, string][] = [
    ["Activate", "left"],
    ["SecondaryActivate", "middle"],
    ["ContextMenu", "right"],
  ];
  for (const [press, button] of cycles) {
    suite.step(`a ${button}-button press hides the focused window, the next shows and focuses it`, async (app) => {
      await app.x11.activate(window);
      await tray!.press(item, press);
      await hidden(app, window);
      await tray!.press(item, press);
      await shownWithFocus(app, window);
    });
  }

  suite.step("a press while another window covers it raises the window instead of hiding it", async (app) => {
    const cover = app.run.start("cover", "xmessage", ["-geometry", "1280x1024+0+0", "covering window"]);
    try {
      const coverWindow = await waitFor("the covering window", async () => (await app.x11.windowsTitled("xmessage"))[0]);
      await app.x11.activate(coverWindow);
      assert.equal(await topWindow(app), coverWindow);
      await tray!.press(item, "Activate");
      await shownWithFocus(app, window);
      await waitFor("the window on top", async () => (await topWindow(app)) === window);
    } finally {
      await cover.stop();
    }
  });
});

describe("Without a tray on the session bus", () => {
  const suite = withRunningApp("desktop-no-tray");

  suite.step("the page renders all the same", async (app) => {
    await app.mainWindow();
    await app.pageLoaded();
    await waitFor("the page to render", () =>
      app.inPage<boolean>(`return (document.getElementById("root")?.innerText ?? "").trim().length > 0;`),
    { timeoutMs: 30_000 });
    assert.equal(app.running, true);
  });
});

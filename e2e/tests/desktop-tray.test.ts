// The tray icon: the program registers a StatusNotifierItem with the desktop's tray (here a stand-in watcher on
// the run's private session bus); a press of any button on it hides, shows or raises the window "main" as
// toggle_main_window does. Without a tray on the bus the page still renders.
import assert from "node:assert/strict";
import { after, describe } from "node:test";
import { StandInTray, type TrayPress } from "../src/desktop-tray.ts";
import { hidden, shownWithFocus, topWindow, whileCovered } from "../src/desktop-windows.ts";
import { waitFor, withRunningApp } from "../src/index.ts";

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
    assert.equal(await tray!.property(item, "Title"), "", "the icon has no title");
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
    await whileCovered(app, async () => {
      await tray!.press(item, "Activate");
      await shownWithFocus(app, window);
      await waitFor("the window on top", async () => (await topWindow(app)) === window);
    });
  });

  for (const round of [1, 2]) {
    suite.step(`after reload ${round} of the page its new icon takes the old one's place and every button works`, async (app) => {
      const old = item;
      const registered = tray!.items.length;
      await app.driver.executeScript("setTimeout(() => location.reload(), 0);");
      item = await waitFor("the reloaded page's icon to register", () => tray!.items[registered], { timeoutMs: 30_000 });
      await app.pageLoaded();
      assert.notEqual(item, old);
      assert.equal(await tray!.hasOwner(old), false, "the old page's icon is gone from the bus");
      assert.equal(await tray!.property(item, "Title"), "");
      for (const [press] of cycles) {
        await app.x11.activate(window);
        await tray!.press(item, press);
        await hidden(app, window);
        await tray!.press(item, press);
        await shownWithFocus(app, window);
      }
    });
  }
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

// The window as a person uses it on the desktop: "Focus App" pressed with a real click brings the window
// forward; a link without a new-window target or a script's jump to another site leave the application
// where it is; every granted window command answers with the window's real state.
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";
import { after, before, describe } from "node:test";
import { By, type WebDriver } from "selenium-webdriver";
import { topWindow } from "../src/desktop-windows.ts";
import { newNote } from "../src/editor-notes.ts";
import {
  e2eRoot,
  signUpWithPersonalWorkspace,
  startPage,
  waitFor,
  windowStates,
  withLocalServices,
  withRunningApp,
  type RunningApp,
} from "../src/index.ts";

/** A web site of another origin on loopback. */
function startOtherSite(): Promise<http.Server> {
  const server = http.createServer((_req, res) => {
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end("<!doctype html><title>Another site</title><p>another site</p>");
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

/** Runs a window command of the page's bridge and returns its answer, or {error} when it is refused. */
function windowCommand<T>(app: RunningApp, command: string, args: Record<string, unknown> = {}): Promise<T | { error: string }> {
  return app.inPage<T | { error: string }>(
    `return await window.__SUNDEW_INTERNALS__.invoke("plugin:window|" + arguments[0], { label: "main", ...arguments[1] })
       .catch((error) => ({ error: String(error) }));`,
    command,
    args,
  );
}

/** Marks the current document, so that a later look tells whether it was replaced. */
async function markDocument(driver: WebDriver): Promise<string> {
  const mark = `doc-${Date.now()}`;
  await driver.executeScript("window.__documentMark = arguments[0];", mark);
  return mark;
}

async function stillTheApplication(app: RunningApp, mark: string): Promise<void> {
  assert.ok((await app.driver.getCurrentUrl()).startsWith(startPage), `still on ${startPage}: ${await app.driver.getCurrentUrl()}`);
  assert.equal(await app.driver.executeScript("return window.__documentMark;"), mark, "the document was not replaced");
  assert.ok(((await app.driver.executeScript<string>('return document.getElementById("root")?.innerText ?? "";')) ?? "").trim().length > 0);
}

function programLog(app: RunningApp): string {
  return fs.readFileSync(app.logFile, "utf8");
}

describe("The window on the desktop", () => {
  let site: http.Server | undefined;
  let siteUrl = "";
  let window = 0;
  before(async () => {
    site = await startOtherSite();
    siteUrl = `http://127.0.0.1:${(site.address() as AddressInfo).port}/`;
  });
  after(() => site?.close());

  const suite = withRunningApp("desktop-window", () => ({
    prepare: (run) => {
      run.env.SUNDEW_LOG = "info";
    },
  }));

  suite.step("the program shows its first screen", async (app) => {
    window = await app.mainWindow();
    await app.pageLoaded();
    await waitFor("the page to render", async () => ((await app.driver.executeScript<string>('return document.getElementById("root")?.innerText ?? "";')) ?? "").trim().length > 0, { timeoutMs: 30_000 });
  });

  suite.step("a link without a new-window target and a script's jump to another site are refused; the application stays", async (app) => {
    const mark = await markDocument(app.driver);
    await app.driver.executeScript(
      `const a = document.createElement("a"); a.id = "e2e-other-site"; a.href = arguments[0]; a.textContent = "another site";
       a.style.cssText = "position:fixed;left:300px;top:300px;z-index:99999;background:white;padding:8px";
       document.body.appendChild(a);`,
      `${siteUrl}link`,
    );
    await (await app.driver.findElement(By.id("e2e-other-site"))).click();
    await waitFor("the link's page to be refused", () => programLog(app).includes(`refused to leave the application for ${siteUrl}link`), { timeoutMs: 10_000 });
    await stillTheApplication(app, mark);
    await app.driver.executeScript("document.getElementById('e2e-other-site').remove(); setTimeout(() => { location.href = arguments[0]; }, 0);", `${siteUrl}script`);
    await waitFor("the script's jump to be refused", () => programLog(app).includes(`refused to leave the application for ${siteUrl}script`), { timeoutMs: 10_000 });
    await stillTheApplication(app, mark);
  });

  suite.step("the window commands answer with the window's real state and move and size it", async (app) => {
    await app.x11.activate(window);
    assert.equal(await windowCommand(app, "is_decorated"), false, "the undecorated window");
    assert.equal(await windowCommand(app, "is_fullscreen"), false);
    assert.equal(await windowCommand(app, "is_minimized"), false);
    assert.equal(await windowCommand(app, "is_resizable"), true);
    assert.equal(await windowCommand(app, "scale_factor"), 1);

    assert.equal(await windowCommand(app, "set_size", { value: { Logical: { width: 700, height: 500 } } }), null);
    await waitFor("the window to take its new size", async () => {
      const g = await app.x11.geometry(window);
      return g.width === 700 && g.height === 500;
    });
    assert.deepEqual(await windowCommand(app, "inner_size"), { width: 700, height: 500 });
    assert.deepEqual(await windowCommand(app, "outer_size"), { width: 700, height: 500 }, "no frame around it");

    assert.equal(await windowCommand(app, "set_position", { value: { Physical: { x: 120, y: 90 } } }), null);
    await waitFor("the window to move", async () => {
      const g = await app.x11.geometry(window);
      return g.x === 120 && g.y === 90;
    });
    assert.deepEqual(await windowCommand(app, "outer_position"), { x: 120, y: 90 });
    assert.deepEqual(await windowCommand(app, "inner_position"), { x: 120, y: 90 });

    const monitor = { position: { x: 0, y: 0 }, size: { width: 1280, height: 1024 }, scaleFactor: 1 };
    const current = (await windowCommand<Record<string, unknown>>(app, "current_monitor")) as Record<string, unknown>;
    assert.deepEqual({ position: current.position, size: current.size, scaleFactor: current.scaleFactor }, monitor);
    assert.equal(((await windowCommand<unknown[]>(app, "available_monitors")) as unknown[]).length, 1);
    assert.deepEqual(((await windowCommand<Record<string, unknown>>(app, "monitor_from_point", { x: 10, y: 10 })) as Record<string, unknown>).size, monitor.size);
    assert.equal(await windowCommand(app, "monitor_from_point", { x: 5000, y: 5000 }), null, "off every monitor");
    await app.x11.xdotool("mousemove", "--sync", "333", "222");
    assert.deepEqual(await windowCommand(app, "cursor_position"), { x: 333, y: 222 });

    for (const [command, value] of [
      ["set_size", { Logical: { width: 0, height: 500 } }],
      ["set_size", { width: 700, height: 500 }],
      ["set_position", { Logical: { x: 1e9, y: 0 } }],
    ] as const) {
      const answer = await windowCommand<{ error: string }>(app, command, { value });
      assert.ok(answer && typeof answer === "object" && "error" in answer, `${command} ${JSON.stringify(value)} is refused`);
    }

    // Minimised: the window manager's state, read back through the same query as full screen.
    assert.equal(await windowCommand(app, "minimize"), null);
    await waitFor("the window manager to hide the minimised window", async () => (await windowStates(app.x11, window)).includes("_NET_WM_STATE_HIDDEN"));
    await waitFor("is_minimized to say so", async () => (await windowCommand(app, "is_minimized")) === true);
    assert.equal(await windowCommand(app, "set_focus"), null);
    await waitFor("the window to come back", async () => (await windowCommand(app, "is_minimized")) === false);
    await waitFor("the window to have the focus", async () => (await app.x11.activeWindow()) === window);
  });
});

describe("Focus App on the desktop", () => {
  withLocalServices("desktop-focus-app");
  let window = 0;
  const suite = withRunningApp("desktop-focus-app");

  suite.step("a new user opens a note", async (app) => {
    window = await app.mainWindow();
    await signUpWithPersonalWorkspace(app.driver, `window.${Date.now()}@example.com`);
    await newNote(app.driver);
  });

  suite.step('"Focus App", pressed with a real click while another program has the focus, brings the window forward', async (app) => {
    // Another program's small window, away from the header, takes the focus.
    const other = app.run.start("other", "xmessage", ["-geometry", "220x80+1000+900", "another program"]);
    try {
      const otherWindow = await waitFor("the other window", async () => (await app.x11.windowsTitled("xmessage"))[0]);
      await app.x11.activate(otherWindow);
      // The button reads "Focus App" followed by its shortcut's key caps.
      const focusApp = await waitFor('"Focus App" to show', async () => {
        for (const b of await app.driver.findElements(By.css("button"))) {
          if ((await b.isDisplayed().catch(() => false)) && (await b.getText()).trim().startsWith("Focus App")) return b;
        }
        return undefined;
      });
      const rect = await focusApp.getRect();
      const geometry = await app.x11.geometry(window);
      await app.x11.xdotool("mousemove", "--sync", String(Math.round(geometry.x + rect.x + rect.width / 2)), String(Math.round(geometry.y + rect.y + rect.height / 2)));
      await app.x11.xdotool("click", "1");
      await waitFor("the window to have the focus", async () => (await app.x11.activeWindow()) === window);
      // A toggle that took the click's own focus for the window's would hide it now.
      await new Promise((r) => setTimeout(r, 1500));
      assert.equal(await app.x11.isViewable(window), true, "the window stays shown");
      assert.equal(await app.x11.activeWindow(), window, "and keeps the focus");
      assert.equal(await topWindow(app), window, "on top");
      await waitFor('"Focus App" to give way to the note\'s buttons', async () => (await app.driver.findElements(By.xpath('//button[starts-with(normalize-space(), "Focus App")]'))).length === 0);
    } finally {
      await other.stop();
    }
  });
});

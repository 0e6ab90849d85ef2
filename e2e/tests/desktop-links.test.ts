// Links and other origins: a click on an outside link that targets a new window (or is made with ctrl) goes to
// the system's handler and the web view stays where it is; other clicks open nothing; a page of another origin
// embedded in the program reaches no command; toggle_main_window hides the focused window and shows it again.
import assert from "node:assert/strict";
import { after, before, describe } from "node:test";
import fs from "node:fs";
import path from "node:path";
import { Key, type WebElement } from "selenium-webdriver";
import { installRecordingBrowser, startForeignSite, type ForeignSite, type RecordingBrowser } from "../src/desktop-links.ts";
import { hidden, shownWithFocus, topWindow, whileCovered } from "../src/desktop-windows.ts";
import { startPage, waitFor, windowTitle, withRunningApp, type RunningApp } from "../src/index.ts";

/** Puts a link into the page (over everything else, so a pointer reaches it) and returns it. */
async function addLink(app: RunningApp, id: string, href: string, target?: string) {
  await app.inPage(
    `const a = document.createElement("a");
     a.id = ${JSON.stringify(id)};
     a.href = ${JSON.stringify(href)};
     ${target ? `a.target = ${JSON.stringify(target)};` : ""}
     a.textContent = ${JSON.stringify(id)};
     a.style.cssText = "position:fixed;left:300px;top:250px;z-index:100000;padding:20px;background:#fff;font-size:20px";
     document.getElementById("e2e-links")?.remove();
     const box = document.createElement("div");
     box.id = "e2e-links";
     box.appendChild(a);
     document.body.appendChild(box);`,
  );
  return app.driver.findElement({ id });
}

/** A pointer click on an element, with ctrl held if asked. */
async function click(app: RunningApp, element: WebElement, ctrl = false): Promise<void> {
  if (ctrl) await app.driver.actions().keyDown(Key.CONTROL).click(element).keyUp(Key.CONTROL).perform();
  else await element.click();
}

/** Resolves once the page has kept one loaded document for a second: a click may load another, which may load more. */
async function settledDocument(app: RunningApp): Promise<void> {
  let last = -1;
  let since = Date.now();
  await waitFor("the page to keep one document", async () => {
    const document = await app.driver
      .executeScript<number>('return document.readyState === "complete" ? performance.timeOrigin : -1;')
      .catch(() => -1);
    if (document !== last) {
      last = document;
      since = Date.now();
    }
    return document !== -1 && Date.now() - since >= 1_000;
  }, { timeoutMs: 30_000 });
}

/** The program's own top-level windows that are mapped. */
async function programWindows(app: RunningApp): Promise<number> {
  try {
    return (await app.x11.xdotool("search", "--onlyvisible", "--pid", String(app.pid))).trim().split("\n").filter(Boolean).length;
  } catch {
    return 0;
  }
}

describe("Links", () => {
  let browser: RecordingBrowser | undefined;
  const sentinel = "https://127.0.0.1:9/handed-over?n=1";
  const suite = withRunningApp("desktop-links", () => ({
    prepare: (run) => {
      browser = installRecordingBrowser(run);
    },
  }));

  suite.step("the page is loaded in its one window", async (app) => {
    await app.mainWindow();
    await app.pageLoaded();
  });

  suite.step("clicks that stay inside the program hand nothing to the system's handler", async (app) => {
    const textFile = path.join(app.run.folders.root, "notes.txt");
    fs.writeFileSync(textFile, "plain text\n");
    const kept = [
      { name: "same-origin link in a new window", href: `${startPage}somewhere`, target: "_blank" },
      { name: "outside link in a new window that the page cancels itself", href: "https://127.0.0.1:9/cancelled", target: "_blank", prevent: true },
      { name: "file link in a new window", href: `file://${textFile}`, target: "_blank" },
      // Its default in this engine: the page loads the address in place (and the program may go on from there).
      { name: "same-origin link clicked with ctrl held", href: `${startPage}elsewhere`, ctrl: true, loads: true },
    ];
    for (const link of kept) {
      const element = await addLink(app, "kept", link.href, link.target);
      if (link.prevent) {
        // The page cancels its own click: the interception leaves it alone as well.
        await app.inPage(`document.getElementById("kept").addEventListener("click", (e) => e.preventDefault());`);
      }
      await app.inPage(`window.e2eBeforeClick = true;`);
      await click(app, element, link.ctrl);
      if (link.loads) {
        // The next link must go into the document that stays, not one being replaced.
        await settledDocument(app);
      } else {
        assert.equal(await app.inPage(`return window.e2eBeforeClick === true;`), true, `${link.name}: the page stays`);
      }
      assert.ok((await app.driver.getCurrentUrl()).startsWith(startPage), link.name);
    }
    // An outside link in a new window: handed over. Everything clicked before it would have come first.
    await (await addLink(app, "sentinel", sentinel, "_blank")).click();
    await waitFor("the system's handler to be asked", () => browser!.opened().length > 0, { timeoutMs: 20_000 });
    assert.deepEqual(browser!.opened(), [sentinel]);
    assert.equal(await programWindows(app), 1);
  });

  const handed = [
    { name: "an https link with target _blank", href: "https://127.0.0.1:9/blank?q=a%20b", target: "_blank" },
    { name: "a mailto link with target _blank", href: "mailto:someone@example.invalid", target: "_blank" },
    { name: "an https link clicked with ctrl held", href: "https://127.0.0.1:9/ctrl", ctrl: true },
  ];
  for (const link of handed) {
    suite.step(`${link.name} goes to the system's handler; the web view stays and no window opens`, async (app) => {
      const before = browser!.opened().length;
      const url = await app.driver.getCurrentUrl();
      const element = await addLink(app, "handed", link.href, link.target);
      await click(app, element, link.ctrl);
      await waitFor("the system's handler to be asked", () => browser!.opened().length > before, { timeoutMs: 20_000 });
      assert.deepEqual(browser!.opened().slice(before), [new URL(link.href).toString()]);
      assert.equal(await app.driver.getCurrentUrl(), url);
      assert.equal(await programWindows(app), 1);
    });
  }

  suite.step("window.open of an outside address opens no window and leaves the page", async (app) => {
    const url = await app.driver.getCurrentUrl();
    const opened = await app.inPage<boolean>(`return window.open("https://127.0.0.1:9/popup") !== null;`);
    assert.equal(opened, false);
    assert.equal(await app.driver.getCurrentUrl(), url);
    assert.equal(await programWindows(app), 1);
    assert.equal((await app.x11.windowsTitled(windowTitle)).length, 1);
  });
});

describe("A page of another origin inside the program", () => {
  let site: ForeignSite;
  before(async () => {
    site = await startForeignSite("toggle_main_window");
  });
  after(async () => site?.stop());
  const suite = withRunningApp("desktop-foreign-frame");

  suite.step("sees none of the shell's objects and cannot hide the window", async (app) => {
    const window = await app.mainWindow();
    await app.pageLoaded();
    await app.x11.activate(window);
    await app.inPage(
      `const frame = document.createElement("iframe");
       frame.src = ${JSON.stringify(`${site.origin}/frame.html`)};
       document.body.appendChild(frame);`,
    );
    await waitFor("the embedded page to post its command", () => site.reports.some((r) => r.posted), { timeoutMs: 20_000 });
    assert.deepEqual(site.reports[0], { loaded: site.origin, internals: "undefined", globalApi: "undefined", os: "undefined" });
    // A command of the program's own page after the frame's message: answered, so the frame's went before it.
    assert.equal(await app.inPage(`return window.__SUNDEW_INTERNALS__.invoke("plugin:app|version");`), "0.4.78");
    assert.equal(await app.x11.isViewable(window), true);
    assert.equal(await app.x11.activeWindow(), window);
  });
});

describe("toggle_main_window", () => {
  const suite = withRunningApp("desktop-toggle");
  const toggle = `return window.__SUNDEW_INTERNALS__.invoke("toggle_main_window");`;
  let window = 0;

  suite.step("on the focused window hides it; the program goes on", async (app) => {
    window = await app.mainWindow();
    await app.pageLoaded();
    await app.x11.activate(window);
    assert.equal(await app.inPage(toggle), null);
    await hidden(app, window);
  });

  suite.step("called again, it shows the window and gives it the focus", async (app) => {
    assert.equal(await app.inPage(toggle), null);
    await shownWithFocus(app, window);
  });

  suite.step("on a window behind another it raises the window instead of hiding it", async (app) => {
    await whileCovered(app, async () => {
      assert.equal(await app.inPage(toggle), null);
      await shownWithFocus(app, window);
      await waitFor("the window on top", async () => (await topWindow(app)) === window);
    });
  });
});

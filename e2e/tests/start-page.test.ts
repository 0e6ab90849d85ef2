// Starting the program: what the window shows, from the splash to the page the entry script renders.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe } from "node:test";
import { pictureDifference, repoRoot, startPage, waitFor, withRunningApp } from "../src/index.ts";
import { consoleMessages } from "../src/frame-chat.ts";

const { version } = JSON.parse(fs.readFileSync(path.join(repoRoot, "apps/frontend-native-2/package.json"), "utf8")) as {
  version: string;
};

/** The analytics proxy of the build the tests run (web origin + "/vedo"). */
const analyticsHost = `${(JSON.parse(fs.readFileSync(path.join(repoRoot, "config/web.dev.json"), "utf8")) as { WEB_APP_ORIGIN: string }).WEB_APP_ORIGIN}/vedo`;

interface SplashView {
  alt: string | null;
  loaded: boolean;
  width: number;
  inRoot: boolean;
}

interface ScriptInfo {
  type: string;
  src: string;
  status: number | null;
  contentType: string | null;
}

/** What the page saw of the policy and of scripts put into it from outside the bundle. */
interface PolicyProbe {
  policy: string | null;
  inlineRan: boolean;
  dataScript: string;
  dataRan: boolean;
  serviceScript: string;
  evalRefused: boolean;
  violated: string[];
  bundleScriptRuns: boolean;
}

const policyOf = (text: string) => new Map(text.split(";").map((d) => d.trim().split(/\s+/)).map(([name, ...values]) => [name, values]));

describe("The start page", () => {
  // The program starts with the umask most desktops give: files the user makes are readable by all.
  process.umask(0o022);
  const suite = withRunningApp("start-page");

  suite.step("after a first start the program's data and cache folders are the user's alone (0700)", async (app) => {
    await app.pageLoaded();
    const { dataHome, cacheHome } = app.run.folders;
    for (const dir of [
      path.join(dataHome, "app.sundew.notes"),
      path.join(dataHome, "app.sundew.notes", "webview"),
      path.join(cacheHome, "app.sundew.notes"),
      path.join(cacheHome, "app.sundew.notes", "webview"),
    ]) {
      assert.equal((fs.statSync(dir).mode & 0o777).toString(8), "700", dir);
    }
  });


  suite.step("the page's local store holds more than WebKit's default 1 GiB an origin: a large workspace's local copy fits", async (app) => {
    await app.pageLoaded();
    await app.driver.manage().setTimeouts({ script: 300_000 });
    // 52 records of 20 MiB (1,040 MiB); with WebKit's default quota the 50th was refused.
    const stored = await app.inPage<{ mib: number; refused: string | null }>(`
      const name = "sundew-e2e-large-store";
      const db = await new Promise((resolve, reject) => {
        const open = indexedDB.open(name, 1);
        open.onupgradeneeded = () => open.result.createObjectStore("records");
        open.onsuccess = () => resolve(open.result);
        open.onerror = () => reject(new Error(String(open.error)));
      });
      let mib = 0, refused = null;
      for (let i = 0; i < 52 && refused === null; i++) {
        const bytes = new Uint8Array(20 * 1024 * 1024);
        for (let k = 0; k < bytes.length; k += 4096) bytes[k] = (i + k) & 255;
        refused = await new Promise((resolve) => {
          const transaction = db.transaction("records", "readwrite");
          transaction.objectStore("records").put(bytes.buffer, i);
          transaction.oncomplete = () => resolve(null);
          transaction.onabort = () => resolve(String(transaction.error && transaction.error.name));
        });
        if (refused === null) mib += 20;
      }
      db.close();
      await new Promise((resolve) => { const r = indexedDB.deleteDatabase(name); r.onsuccess = r.onerror = r.onblocked = resolve; });
      return { mib, refused };
    `);
    assert.deepEqual(stored, { mib: 1040, refused: null }, `the local store refused a write after ${stored.mib} MiB`);
  });

  suite.step(`the window opens ${startPage} and it finishes loading`, async (app) => {
    await app.pageLoaded();
    assert.equal(await app.documentLoadedFrom(), startPage);
  });

  suite.step('before any script runs, the start page shows the splash image "sundew logo"', async (app) => {
    // The same start page in a frame that may not run scripts: what the window shows until the entry script runs.
    const splash = await app.inPage<SplashView>(`
      const frame = document.createElement("iframe");
      frame.setAttribute("sandbox", "allow-same-origin");
      frame.style.cssText = "position:fixed;left:0;top:0;width:800px;height:600px;visibility:hidden";
      const loaded = new Promise((resolve) => frame.addEventListener("load", resolve, { once: true }));
      frame.src = "/";
      document.body.append(frame);
      await loaded;
      try {
        const img = frame.contentDocument.querySelector('img[alt="sundew logo"]');
        if (!img) return null;
        const decoded = await img.decode().then(() => true, () => false);
        return {
          alt: img.getAttribute("alt"),
          loaded: img.complete && decoded,
          width: img.getBoundingClientRect().width,
          inRoot: img.closest("#root") !== null,
        };
      } finally {
        frame.remove();
      }
    `);
    assert.ok(splash, 'the start page holds an image with alt "sundew logo"');
    assert.equal(splash.inRoot, true, "the splash sits in the web UI's root");
    assert.equal(splash.loaded, true, "the logo image loads");
    assert.ok(splash.width > 0, "the logo takes room on the page");
  });

  suite.step("the entry script replaces the splash with what it renders", async (app) => {
    await app.pageLoaded();
    const rendered = await waitFor(
      "the root to hold rendered content instead of the splash",
      () =>
        app.inPage<{ elements: number } | null>(`
          const root = document.getElementById("root");
          if (!root) throw new Error("the page has no root element");
          const served = new DOMParser()
            .parseFromString(await (await fetch("/")).text(), "text/html")
            .getElementById("root");
          if (root.innerHTML === served.innerHTML || root.children.length === 0) return null;
          return { elements: root.querySelectorAll("*").length };
        `),
      { timeoutMs: 20_000 },
    );
    assert.ok(rendered.elements > 0);
  });

  suite.step(`the page's console greets with the banner "Running Version: ${version}"`, async (app) => {
    await app.pageLoaded();
    const banner = await waitFor(
      "the banner among the page's console messages",
      () => consoleMessages(app).find((message) => message.includes("Running Version:")),
      { timeoutMs: 20_000 },
    );
    assert.match(banner, /^CONSOLE LOG /, "a plain log message");
    assert.ok(banner.includes(`Running Version: ${version}\n`), `the banner names the build's version: ${JSON.stringify(banner)}`);
    assert.ok(banner.includes("You can use this version number when reporting issues."), "the banner's last line");
    assert.equal(
      consoleMessages(app).filter((message) => message.includes("Running Version:")).length,
      1,
      "the banner is printed once",
    );
  });

  suite.step("in an automation run the console's errors write their objects out, an error with its message", async (app) => {
    await app.pageLoaded();
    await app.inPage(`console.error("detail probe", { error: new Error("boom"), count: 1 }, "as text"); return null;`);
    const logged = await waitFor(
      "the probe among the page's console messages",
      () => consoleMessages(app).find((message) => message.includes("detail probe")),
      { timeoutMs: 10_000 },
    );
    assert.match(logged, /^CONSOLE ERROR detail probe \{"error":\{"name":"Error","message":"boom","stack":"/, logged);
    assert.ok(logged.includes('"count":1} as text'), `the other arguments keep their place: ${JSON.stringify(logged)}`);
  });

  suite.step("every script of the page is a module, and each was served", async (app) => {
    await app.pageLoaded();
    const scripts = await app.inPage<ScriptInfo[]>(`
      return Promise.all([...document.scripts].map(async (script) => {
        const info = { type: script.type, src: script.src, status: null, contentType: null };
        if (script.src) {
          const response = await fetch(script.src);
          info.status = response.status;
          info.contentType = response.headers.get("content-type");
        }
        return info;
      }));
    `);
    assert.ok(scripts.length > 0, "the page has scripts");
    for (const script of scripts) {
      // With the local services up, the analytics library adds its own extension scripts from the analytics
      // proxy; those are the library's, not the program's.
      if (script.src.startsWith(`${analyticsHost}/static/`)) continue;
      assert.equal(script.type, "module", `type of ${script.src || "an inline script"}`);
      if (script.src === "") continue;
      assert.ok(script.src.startsWith("app://localhost/"), `${script.src} comes from the program's own origin`);
      assert.equal(script.status, 200, `status of ${script.src}`);
      assert.match(script.contentType ?? "", /javascript/, `content type of ${script.src}`);
    }
  });

  suite.step("the shell's page objects are there before the page needs them", async (app) => {
    await app.pageLoaded();
    const globals = await app.inPage<{ os: unknown; invoke: string; api: string }>(`
      return {
        os: window.__SUNDEW_OS__ && window.__SUNDEW_OS__.type,
        invoke: typeof (window.__SUNDEW_INTERNALS__ && window.__SUNDEW_INTERNALS__.invoke),
        api: typeof window.__SUNDEW__,
      };
    `);
    assert.deepEqual(globals, { os: "linux", invoke: "function", api: "object" });
  });

  suite.step("what the window shows on the screen is the page the web view renders", async (app) => {
    await app.pageLoaded();
    const window = await app.mainWindow();
    // The screen may lag the page by a few frames under load; it has to catch up.
    let difference = 1;
    await waitFor(
      "the window on the screen to show the page",
      async () => {
        const rendered = await app.pageScreenshot("page-rendered");
        const onScreen = await app.screenshot("window-on-screen", window);
        difference = await pictureDifference(onScreen, rendered);
        return difference < 0.02;
      },
      { timeoutMs: 10_000, intervalMs: 250 },
    ).catch((error: Error) => {
      throw new Error(`${error.message}; the window's pixels differ from the page's by ${difference}`);
    });
  });

  suite.step("the start page runs under a content security policy: a script put in from outside the bundle does not run", async (app) => {
    await app.pageLoaded();
    const probe = await app.inPage<PolicyProbe>(`
      const violated = [];
      document.addEventListener("securitypolicyviolation", (e) => violated.push(e.effectiveDirective || e.violatedDirective));
      const policy = (await fetch("/")).headers.get("content-security-policy");
      const added = [];
      const add = (setup) => {
        const script = document.createElement("script");
        added.push(script);
        const done = new Promise((resolve) => {
          script.addEventListener("load", () => resolve("loaded"));
          script.addEventListener("error", () => resolve("refused"));
        });
        setup(script);
        document.head.append(script);
        return done;
      };
      add((s) => { s.textContent = "window.__probeInline = true;"; });
      const dataScript = await add((s) => { s.src = "data:text/javascript,window.__probeData=true"; });
      const serviceScript = await add((s) => { s.src = arguments[0]; });
      let evalRefused = false;
      try { window.eval("1"); } catch (e) { evalRefused = e instanceof EvalError; }
      // A module of the bundle still loads and runs.
      const entry = [...document.scripts].find((s) => s.src.startsWith("app://localhost/assets/"));
      const bundleScriptRuns = Boolean(entry && (await import(entry.src).then(() => true, () => false)));
      await new Promise((resolve) => setTimeout(resolve, 200));
      for (const script of added) script.remove();
      return {
        policy, inlineRan: window.__probeInline === true, dataScript, dataRan: window.__probeData === true,
        serviceScript, evalRefused, violated, bundleScriptRuns,
      };
    `, `${analyticsHost}/array/probe/config.js`);
    assert.ok(probe.policy, "the start page's answer carries a Content-Security-Policy");
    const policy = policyOf(probe.policy);
    assert.deepEqual(policy.get("script-src"), ["'self'", "'wasm-unsafe-eval'"]);
    assert.deepEqual(policy.get("object-src"), ["'none'"]);
    assert.deepEqual(policy.get("base-uri"), ["'none'"]);
    assert.deepEqual(policy.get("form-action"), ["'none'"]);
    const settings = JSON.parse(fs.readFileSync(path.join(repoRoot, "config/web.dev.json"), "utf8")) as Record<string, string>;
    for (const key of ["JAZZ_HOST", "QUILLON_URL", "WEB_APP_ORIGIN", "SENTRY_DSN"]) {
      const { protocol, host } = new URL(settings[key]!);
      assert.ok(policy.get("connect-src")?.includes(`${protocol}//${host}`), `connections to ${key}`);
    }
    assert.equal(probe.inlineRan, false, "an inline script inserted into the page did not run");
    assert.deepEqual([probe.dataScript, probe.dataRan], ["refused", false], "a data: script was refused");
    assert.equal(probe.serviceScript, "refused", "a script from a service's origin was refused");
    assert.equal(probe.evalRefused, true, "eval is refused");
    assert.ok(probe.violated.includes("script-src") || probe.violated.some((d) => d.startsWith("script-src")), JSON.stringify(probe.violated));
    assert.equal(probe.bundleScriptRuns, true, "the bundle's own modules still load");
  });
});

// Starting the program while it already runs: the new process hands over and leaves; one window stays. So too
// without a runtime folder, where the lock lives in the data folder and another user cannot take it first.
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { after, before, describe } from "node:test";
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

  suite.step("a client that connects to the hand-over socket and sends nothing does not hold up a page command", async (app) => {
    const socketPath = path.join(app.run.folders.runtimeDir, "app.sundew.notes-sic");
    const roundTrip = async () => {
      const started = performance.now();
      const answer = await app.inPage<string>(`return await window.__SUNDEW_INTERNALS__.invoke("plugin:app|version", {});`);
      assert.equal(typeof answer, "string");
      return performance.now() - started;
    };
    const quiet = await roundTrip();
    const stalled = net.createConnection(socketPath);
    const closedByProgram = new Promise<void>((resolve) => stalled.on("close", () => resolve()));
    stalled.on("error", () => undefined);
    await new Promise<void>((resolve, reject) => stalled.once("connect", resolve).once("error", reject));
    try {
      // The program reads a hand-over as its bytes come; before, it waited up to 3 s for them on its main thread.
      const busy = [await roundTrip(), await roundTrip(), await roundTrip()];
      console.log(`bridge round trip: ${quiet.toFixed(0)} ms alone, ${busy.map((ms) => ms.toFixed(0)).join(", ")} ms beside a stalled hand-over`);
      assert.ok(Math.max(...busy) < 1_500, `round trips beside a stalled client: ${busy.join(", ")} ms`);
      const second = app.startAgain([]);
      assert.deepEqual(await within("a second start beside the stalled client", second.exited, 20_000), { code: 0, signal: null });
      await within("the program to drop the stalled client", closedByProgram, 15_000);
    } finally {
      stalled.destroy();
    }
  });

  suite.step("the running program goes on with its page as it was", async (app) => {
    assert.equal(await app.inPage("return window.__e2eBeforeSecondStart;"), "kept", "the page was not reloaded");
    assert.equal(await app.documentLoadedFrom(), startPage);
    assert.doesNotMatch(await app.driver.getCurrentUrl(), /vovudoveriv|some-note/, "the arguments were not acted on");
  });
});

describe("Starting the program without a runtime folder while another user holds the shared one", () => {
  // Without XDG_RUNTIME_DIR the lock and the hand-over socket once lived in this fixed folder under /tmp, which
  // another local user could create first and so keep the program from starting; now they live in the data folder.
  const shared = `/tmp/app.sundew.notes-${process.getuid?.() ?? 0}`;
  const otherUser = 65534; // nobody
  let restore: (() => void) | undefined;
  before(() => {
    if (!fs.existsSync(shared)) {
      fs.mkdirSync(shared, { mode: 0o700 });
      restore = () => fs.rmSync(shared, { recursive: true, force: true });
    } else {
      const { uid, gid, mode } = fs.statSync(shared);
      restore = () => {
        fs.chownSync(shared, uid, gid);
        fs.chmodSync(shared, mode & 0o7777);
      };
    }
    fs.chownSync(shared, otherUser, otherUser);
    fs.chmodSync(shared, 0o700);
  });
  after(() => restore?.());

  const suite = withRunningApp("second-launch-no-runtime-dir", () => ({
    prepare: (run) => {
      delete run.env.XDG_RUNTIME_DIR;
    },
  }));

  suite.step("the program starts and loads its page, its lock in its own data folder", async (app) => {
    assert.equal(fs.statSync(shared).uid, otherUser, `${shared} belongs to the other user`);
    await app.mainWindow();
    await app.pageLoaded();
    const own = path.join(app.run.folders.dataHome, "app.sundew.notes");
    assert.ok(fs.existsSync(path.join(own, "app.sundew.notes-sim")), "the lock file is in the data folder");
    assert.ok(fs.statSync(path.join(own, "app.sundew.notes-sic")).isSocket(), "the hand-over socket is in the data folder");
    assert.equal(fs.statSync(own).mode & 0o777, 0o700, "the data folder is private");
  });

  suite.step("a second start hands over to it through the data folder and exits with code 0", async (app) => {
    const window = await app.mainWindow();
    await app.inPage("window.__e2eBeforeSecondStart = 'kept'; return null;");
    const second = app.startAgain();
    assert.equal(second.options.env?.XDG_RUNTIME_DIR, undefined, "the second start has no runtime folder either");
    assert.deepEqual(await within("the second process to exit", second.exited, 20_000), { code: 0, signal: null });
    assert.deepEqual(await app.x11.windowsTitled(windowTitle), [window], `windows titled "${windowTitle}"`);
    assert.equal(await app.inPage("return window.__e2eBeforeSecondStart;"), "kept", "the page was not reloaded");
  });
});

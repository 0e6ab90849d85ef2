// Installing the program for the desktop: scripts/install.sh (make install) puts the executable, its hicolor
// icons and a desktop entry into the user's own folders and makes the program the default handler of its
// link scheme; the desktop's opener (gio open) then starts the program for a "vovudoveriv://" link, or hands
// the link to the running one, which comes forward with its page as it was (the program acts on no link).
// scripts/install.sh --uninstall (make uninstall) takes it all away again.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";
import { promisify } from "node:util";
import { hidden, shownWithFocus } from "../src/desktop-windows.ts";
import { startDesktop } from "../src/display.ts";
import { Run } from "../src/run.ts";
import { repoRoot, startPage, waitFor, windowTitle, withRunningApp, type X11 } from "../src/index.ts";

const exec = promisify(execFile);
const id = "app.sundew.notes";
const link = "vovudoveriv://open/note/42";

/** Runs the install script (or its uninstall) for a run's home folder; returns its output. */
async function installScript(run: Run, ...args: string[]): Promise<string> {
  const { stdout } = await exec(path.join(repoRoot, "scripts/install.sh"), args, { env: run.env, cwd: repoRoot });
  return stdout;
}

/** The desktop's opener, as a person's click on a link in another program ends up calling it. */
async function gioOpen(run: Run, address: string): Promise<void> {
  await exec("gio", ["open", address], { env: run.env, timeout: 20_000 });
}

async function defaultHandler(run: Run): Promise<string> {
  const { stdout } = await exec("gio", ["mime", "x-scheme-handler/vovudoveriv"], { env: run.env }).catch(
    (error: { stdout?: string }) => ({ stdout: error.stdout ?? "" }),
  );
  return stdout;
}

describe("Installed for the desktop, a link starts the program", () => {
  const run = new Run("desktop-install-start");
  let x11: X11 | undefined;
  after(() => run.dispose());

  test("make install's script fills the user's folders and registers the scheme", async () => {
    x11 = await startDesktop(run);
    const out = await installScript(run);
    const prefix = path.join(run.folders.home, ".local");
    assert.match(out, /Installed Notes - sundew into/);
    const bin = path.join(prefix, "bin/sundew-notes");
    assert.ok(fs.statSync(bin).mode & 0o111, "the executable is executable");
    for (const size of [32, 64, 128, 256]) {
      const icon = fs.readFileSync(path.join(prefix, `share/icons/hicolor/${size}x${size}/apps/${id}.png`));
      assert.equal(icon.subarray(1, 4).toString(), "PNG", `${size}px icon is a PNG`);
      assert.deepEqual([icon.readUInt32BE(16), icon.readUInt32BE(20)], [size, size], `${size}px icon's size`);
    }
    const entry = fs.readFileSync(path.join(prefix, `share/applications/${id}.desktop`), "utf8");
    assert.match(entry, /^MimeType=x-scheme-handler\/vovudoveriv;$/m);
    assert.match(entry, new RegExp(`^Exec="${bin.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}" %u$`, "m"));
    assert.match(entry, new RegExp(`^Icon=${id.replace(/\./g, "\\.")}$`, "m"));
    assert.match(await defaultHandler(run), new RegExp(`Default application for .x-scheme-handler/vovudoveriv.: ${id}\\.desktop`));
  });

  test("opening a link with the desktop's opener starts the installed program with its window", async () => {
    assert.ok(x11, "the desktop is up");
    const display = x11;
    await gioOpen(run, link);
    const windows = await waitFor(`a window titled "${windowTitle}"`, async () => {
      const found = await display.windowsTitled(windowTitle);
      return found.length > 0 ? found : undefined;
    }, { timeoutMs: 30_000 });
    assert.equal(windows.length, 1);
    const pid = await display.pidOf(windows[0]);
    const argv = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
    assert.equal(argv[0], path.join(run.folders.home, ".local/bin/sundew-notes"), "the installed copy runs");
    assert.ok(argv.includes(link), `the link reached the program as its argument: ${argv.join(" ")}`);
  });
});

describe("Installed for the desktop, a link reaches the running program", () => {
  let home = "";
  const suite = withRunningApp("desktop-install-running", () => ({
    prepare: async (run) => {
      home = run.folders.home;
      await installScript(run);
    },
  }));

  suite.step("the page of the running program is loaded and its window hidden", async (app) => {
    const window = await app.mainWindow();
    await app.pageLoaded();
    await app.inPage("window.__beforeTheLink = 'kept'; return null;");
    await app.inPage(`await window.__SUNDEW_INTERNALS__.invoke("plugin:window|hide", { label: "main" }); return null;`);
    await hidden(app, window);
  });

  suite.step("a link opened with the desktop's opener brings the running program's window forward", async (app) => {
    const window = (await app.x11.windowsTitled(windowTitle, { includeHidden: true }))[0]!;
    await gioOpen(app.run, link);
    await shownWithFocus(app, window);
    assert.deepEqual(await app.x11.windowsTitled(windowTitle), [window], "one window, the running program's");
  });

  suite.step("the page goes on as it was: not reloaded, the link not acted on", async (app) => {
    assert.equal(await app.inPage("return window.__beforeTheLink;"), "kept");
    assert.equal(await app.documentLoadedFrom(), startPage);
    assert.doesNotMatch(await app.driver.getCurrentUrl(), /vovudoveriv/);
  });

  suite.step("uninstalling takes the executable, icons, entry and the scheme's default away", async (app) => {
    const out = await installScript(app.run, "--uninstall");
    assert.match(out, /Removed Notes - sundew/);
    const prefix = path.join(home, ".local");
    for (const file of ["bin/sundew-notes", `share/applications/${id}.desktop`, `share/icons/hicolor/32x32/apps/${id}.png`]) {
      assert.equal(fs.existsSync(path.join(prefix, file)), false, `${file} is gone`);
    }
    assert.doesNotMatch(await defaultHandler(app.run), new RegExp(`${id}\\.desktop`));
  });
});

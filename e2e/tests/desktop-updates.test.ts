// Updates: the program finds a newer version on the update endpoint, checks its signature, installs it over
// its own executable, and its title bar offers "Update Ready", which relaunches it as a new process running the
// new file; a package whose signature does not match is never installed.
// The program under test is a copy marked as an older version, and the built program is the update, so no other
// program on the machine sees an offer newer than itself. The "dev" build never draws "Update Ready", so the copy
// that offers it is a "stg" build whose settings point at the local services; it is started by the suite itself,
// so its exit status is known.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  buildStgProgram,
  builtProgramPackage,
  builtVersion,
  InstalledProgram,
  runningDigest,
  runningExecutable,
  sha256,
  shownVersion,
  startUpdatesService,
  type UpdatesService,
} from "../src/desktop-updates.ts";
import { startDesktop } from "../src/display.ts";
import { button, signUpWithPersonalWorkspace, waitFor, waitForPath, windowTitle, within, withLocalServices, withRunningApp, type RunningApp, type X11 } from "../src/index.ts";
import { isRunning } from "../src/processes.ts";
import { ProgramProcess } from "../src/relaunch.ts";
import { Run } from "../src/run.ts";
import { attachToProgram, startOwnProgram, type OwnProgram } from "../src/signin-program.ts";

const installedVersion = "0.4.77";
const updaterOf = (version: string) => new RegExp(`/${version.replaceAll(".", "\\.")} updater$`);
const inPageCommand = (app: RunningApp, cmd: string, args: object = {}) =>
  app.inPage<{ value?: unknown; error?: string }>(
    `return window.__SUNDEW_INTERNALS__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)})
       .then((value) => ({ value }), (error) => ({ error: String(error) }));`,
  );

describe('an update signed with the development key, taken with "Update Ready"', () => {
  let installed: InstalledProgram | undefined;
  const update = builtProgramPackage();
  // Built before the local services start, so the suite holds their ports only while it drives the program.
  before(async () => {
    installed = new InstalledProgram(installedVersion, await buildStgProgram(installedVersion));
  });
  withLocalServices("desktop-updates");
  let service: UpdatesService | undefined;
  let run: Run;
  let x11: X11;
  let program: OwnProgram;
  let original = "";
  before(async () => {
    service = await startUpdatesService();
    service.publish(builtVersion, update.pkg);
    run = new Run("desktop-updates");
    x11 = await startDesktop(run);
    original = installed!.digest();
    program = await startOwnProgram(run, "installed", installed!.executable);
  });
  after(async () => {
    await run?.dispose();
    await service?.stop();
    installed?.remove();
  });
  /** The relaunched program, once "Update Ready" has been pressed. */
  let relaunched: ProgramProcess | undefined;

  test('the older program names its version after "Version:"', async () => {
    assert.equal(await shownVersion(program.driver), installedVersion);
  });

  test('once signed in, the title bar offers "Update Ready" for the update installed over the executable', async () => {
    await signUpWithPersonalWorkspace(program.driver, `update.${Date.now()}@example.com`);
    await button(program.driver, "Update Ready", 60_000);
    assert.equal(installed!.digest(), sha256(update.executable));
    const requests = service!.requests();
    assert.ok(requests.some((r) => r.path === "/api/update" && updaterOf(installedVersion).test(r.userAgent)), JSON.stringify(requests));
    assert.ok(requests.some((r) => r.path.startsWith("/packages/") && updaterOf(installedVersion).test(r.userAgent)), JSON.stringify(requests));
    assert.deepEqual(installed!.entries(), ["sundew-notes"]);
    // The running process still runs the old file until it relaunches.
    assert.equal(runningExecutable(program.process.pid), `${installed!.executable} (deleted)`);
    assert.equal(runningDigest(program.process.pid), original);
  });

  test('"Update Ready" relaunches: the old process exits with code 0 and a new one runs the new executable', async () => {
    const old = program.process;
    relaunched = new ProgramProcess(old.pid);
    const press = await button(program.driver, "Update Ready");
    // The program may be gone before the driver answers the click.
    await within('the click on "Update Ready"', press.click(), 15_000).catch(() => undefined);
    assert.deepEqual(await within("the old program to exit", old.exited, 30_000), { code: 0, signal: null });
    const pid = await waitFor("the relaunched program's process", () => (isRunning(relaunched!.pid) && relaunched!.pid !== old.pid ? relaunched!.pid : undefined), {
      timeoutMs: 30_000,
    });
    assert.equal(runningExecutable(pid), installed!.executable);
    assert.equal(runningDigest(pid), sha256(update.executable));
    const windows = await waitFor(`the window "${windowTitle}" again`, async () => {
      const found = await x11.windowsTitled(windowTitle);
      return found.length > 0 ? found : undefined;
    }, { timeoutMs: 30_000 });
    assert.equal(windows.length, 1, "one window");
    assert.equal(await x11.pidOf(windows[0]!), pid, "the window is the new process's");
  });

  test('the relaunched program is still signed in and names the new version after "Version:"', async () => {
    // The new process listens on the same inspector address as the old one.
    const driver = await attachToProgram(run, program.address);
    await waitForPath(driver, /^\/app\//, 60_000);
    assert.equal(await shownVersion(driver), builtVersion);
    const found = await driver.executeAsyncScript<{ value?: unknown; error?: string }>(
      `const done = arguments[arguments.length - 1];
       window.__SUNDEW_INTERNALS__.invoke("plugin:updater|check", { timeout: 5000 }).then((value) => done({ value }), (error) => done({ error: String(error) }));`,
    );
    assert.deepEqual(found, { value: null }, "no further update");
    assert.equal(installed!.digest(), sha256(update.executable));
  });
});

describe("an update whose signature does not match its package", () => {
  let service: UpdatesService;
  const installed = new InstalledProgram(installedVersion);
  const original = installed.digest();
  before(async () => {
    service = await startUpdatesService();
    service.publishWithWrongSignature(builtVersion, builtProgramPackage().pkg);
  });
  after(async () => {
    await service?.stop();
    installed.remove();
  });
  const suite = withRunningApp("desktop-updates-tampered", () => ({ binary: installed.executable }));

  suite.step("is refused after the download and leaves the program as it was", async (app) => {
    await app.pageLoaded(30_000);
    const found = await inPageCommand(app, "plugin:updater|check", { timeout: 5_000 });
    const offer = found.value as { rid: number; version: string } | null;
    assert.equal(offer?.version, builtVersion, JSON.stringify(found));
    const downloaded = await inPageCommand(app, "plugin:updater|download", { rid: offer.rid });
    assert.match(String(downloaded.error), /signature/, JSON.stringify(downloaded));
    const installing = await inPageCommand(app, "plugin:updater|install", { rid: offer.rid });
    assert.ok(installing.error, JSON.stringify(installing));
    assert.equal(installed.digest(), original);
    assert.deepEqual(installed.entries(), ["sundew-notes"]);
    assert.equal(runningExecutable(app.pid), installed.executable);
  });

  const nothingNewer: [string, () => void][] = [
    ["the running version is offered", () => service.publish(installedVersion, Buffer.from("same version"))],
    ["an older version is offered", () => service.publish("0.4.76", Buffer.from("older version"))],
    ["the release is withdrawn (204)", () => service.withdraw()],
  ];
  for (const [name, offer] of nothingNewer) {
    suite.step(`when ${name}, a check finds no update`, async (app) => {
      offer();
      const found = await inPageCommand(app, "plugin:updater|check", { timeout: 5_000 });
      assert.deepEqual(found, { value: null });
      assert.equal(installed.digest(), original);
    });
  }
});

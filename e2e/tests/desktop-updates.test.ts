// Updates: the program finds a newer version on the update endpoint, checks its signature, installs it over
// its own executable and relaunches into it; a package whose signature does not match is never installed.
// The program under test is a copy of the build marked as an older version, and the built program is the
// update, so no other program on the machine sees an offer newer than itself.
// The "dev" build draws no "Update Ready" button, so the relaunch is asked for with the command it sends.
import assert from "node:assert/strict";
import { after, before, describe } from "node:test";
import {
  builtProgramPackage,
  builtVersion,
  InstalledProgram,
  runningDigest,
  runningExecutable,
  sha256,
  startUpdatesService,
  type UpdatesService,
} from "../src/desktop-updates.ts";
import { waitFor, windowTitle, withRunningApp, type RunningApp } from "../src/index.ts";
import { attachToProgram, inspectorAddress } from "../src/signin-program.ts";

const installedVersion = "0.4.77";
const updaterOf = (version: string) => new RegExp(`/${version.replaceAll(".", "\\.")} updater$`);
const inPageCommand = (app: RunningApp, cmd: string, args: object = {}) =>
  app.inPage<{ value?: unknown; error?: string }>(
    `return window.__SUNDEW_INTERNALS__.invoke(${JSON.stringify(cmd)}, ${JSON.stringify(args)})
       .then((value) => ({ value }), (error) => ({ error: String(error) }));`,
  );

describe("an update signed with the development key", () => {
  let service: UpdatesService;
  const installed = new InstalledProgram(installedVersion);
  const original = installed.digest();
  const update = builtProgramPackage();
  before(async () => {
    service = await startUpdatesService();
    service.publish(builtVersion, update.pkg);
  });
  after(async () => {
    await service?.stop();
    installed.remove();
  });
  const suite = withRunningApp("desktop-updates", () => ({ binary: installed.executable }));

  suite.step("is downloaded and installed over the program's executable at start", async (app) => {
    await waitFor("the new executable at the installed path", () => installed.digest() === sha256(update.executable), {
      timeoutMs: 60_000,
      intervalMs: 250,
    });
    const requests = service.requests();
    assert.ok(requests.some((r) => r.path === "/api/update" && updaterOf(installedVersion).test(r.userAgent)), JSON.stringify(requests));
    assert.ok(requests.some((r) => r.path.startsWith("/packages/") && updaterOf(installedVersion).test(r.userAgent)), JSON.stringify(requests));
    assert.deepEqual(installed.entries(), ["sundew-notes"]);
    // The running process still runs the old file until it relaunches.
    assert.equal(runningExecutable(app.pid), `${installed.executable} (deleted)`);
    assert.equal(runningDigest(app.pid), original);
  });

  suite.step("relaunching starts the new version in the same window's place", async (app) => {
    // What "Update Ready" sends; the process replaces itself, so the page never sees an answer.
    await app.driver
      .executeScript(`window.__SUNDEW_INTERNALS__.invoke("plugin:process|restart"); return true;`)
      .catch(() => undefined);
    await waitFor("the process to run the installed executable", () => runningExecutable(app.pid) === installed.executable, {
      timeoutMs: 30_000,
    });
    assert.equal(runningDigest(app.pid), sha256(update.executable));
    await waitFor(`the window "${windowTitle}" again`, async () => (await app.x11.windowsTitled(windowTitle)).length === 1, {
      timeoutMs: 30_000,
    });
  });

  suite.step("the relaunched program reports the new version and finds no further update", async (app) => {
    // The relaunch ended the old automation session; the new process listens on the same inspector address.
    const driver = await attachToProgram(app.run, inspectorAddress(app.pid));
    const invoke = (cmd: string, args: object = {}) =>
      driver.executeAsyncScript<{ value?: unknown; error?: string }>(
        `const done = arguments[arguments.length - 1];
         window.__SUNDEW_INTERNALS__.invoke(arguments[0], arguments[1]).then((value) => done({ value }), (error) => done({ error: String(error) }));`,
        cmd,
        args,
      );
    assert.deepEqual(await invoke("plugin:app|version"), { value: builtVersion });
    assert.deepEqual(await invoke("plugin:updater|check", { timeout: 5_000 }), { value: null });
    assert.equal(installed.digest(), sha256(update.executable));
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

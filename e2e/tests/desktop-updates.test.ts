// Updates: the program finds a newer version on the update endpoint, checks its signature, installs it over
// its own executable, and its title bar offers "Update Ready", which relaunches it as a new process running the
// new file; a package whose signature does not match is never installed.
// The program under test is a copy marked as an older version, and the built program is the update, so no other
// program on the machine sees an offer newer than itself. The "dev" build never draws "Update Ready", so the copy
// that offers it is a "stg" build whose settings point at the local services. The suite starts the programs
// itself, so their exit status is known.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  buildStgProgram,
  builtProgramPackage,
  builtVersion,
  commandInPage,
  InstalledProgram,
  runningDigest,
  runningExecutable,
  sha256,
  shownVersion,
  startUpdatesService,
  withOwnProgram,
  type UpdatesService,
} from "../src/desktop-updates.ts";
import { button, signUpWithPersonalWorkspace, waitFor, waitForPath, windowTitle, within, withLocalServices } from "../src/index.ts";
import { isRunning } from "../src/processes.ts";
import { ProgramProcess } from "../src/relaunch.ts";
import { attachToProgram, chooseEndingItem } from "../src/signin-program.ts";

const installedVersion = "0.4.77";
const updaterOf = (version: string) => new RegExp(`/${version.replaceAll(".", "\\.")} updater$`);

describe('an update signed with the development key, taken with "Update Ready"', () => {
  let installed: InstalledProgram | undefined;
  const update = builtProgramPackage();
  // Built before the local services start, so the suite holds their ports only while it drives the program.
  before(async () => {
    installed = new InstalledProgram(installedVersion, await buildStgProgram(installedVersion));
  });
  withLocalServices("desktop-updates");
  let service: UpdatesService | undefined;
  let original = "";
  before(async () => {
    service = await startUpdatesService();
    service.publish(builtVersion, update.pkg);
    original = installed!.digest();
  });
  after(async () => {
    await service?.stop();
    installed?.remove();
  });
  const desktop = withOwnProgram("desktop-updates", () => installed!.executable);

  test('the older program names its version after "Version:"', async () => {
    assert.equal(await shownVersion(desktop.program.driver), installedVersion);
  });

  test('once signed in, the title bar offers "Update Ready" for the update installed over the executable', async () => {
    const { driver, process: started } = desktop.program;
    await signUpWithPersonalWorkspace(driver, `update.${Date.now()}@example.com`);
    await button(driver, "Update Ready", 60_000);
    assert.equal(installed!.digest(), sha256(update.executable));
    const requests = service!.requests();
    assert.ok(requests.some((r) => r.path === "/api/update" && updaterOf(installedVersion).test(r.userAgent)), JSON.stringify(requests));
    assert.ok(requests.some((r) => r.path.startsWith("/packages/") && updaterOf(installedVersion).test(r.userAgent)), JSON.stringify(requests));
    assert.deepEqual(installed!.entries(), ["sundew-notes"]);
    // The running process still runs the old file until it relaunches.
    assert.equal(runningExecutable(started.pid), `${installed!.executable} (deleted)`);
    assert.equal(runningDigest(started.pid), original);
  });

  test('"Update Ready" relaunches: the old process exits with code 0 and a new one runs the new executable', async () => {
    const { driver, process: old } = desktop.program;
    const relaunched = new ProgramProcess(old.pid);
    const press = await button(driver, "Update Ready");
    // The program may be gone before the driver answers the click.
    await within('the click on "Update Ready"', press.click(), 15_000).catch(() => undefined);
    assert.deepEqual(await within("the old program to exit", old.exited, 30_000), { code: 0, signal: null });
    const pid = await waitFor("the relaunched program's process", () => (relaunched.pid !== old.pid && isRunning(relaunched.pid) ? relaunched.pid : undefined), {
      timeoutMs: 30_000,
    });
    assert.equal(runningExecutable(pid), installed!.executable);
    assert.equal(runningDigest(pid), sha256(update.executable));
    const windows = await waitFor(
      `the window "${windowTitle}" again`,
      async () => {
        const found = await desktop.x11.windowsTitled(windowTitle);
        return found.length > 0 ? found : undefined;
      },
      { timeoutMs: 30_000 },
    );
    assert.equal(windows.length, 1, "one window");
    assert.equal(await desktop.x11.pidOf(windows[0]!), pid, "the window is the new process's");
  });

  test('the relaunched program is still signed in and names the new version after "Version:"', async () => {
    // The new process listens on the same inspector address as the old one.
    const driver = await attachToProgram(desktop.run, desktop.program.address);
    await waitForPath(driver, /^\/app\//, 60_000);
    assert.equal(await shownVersion(driver), builtVersion);
    assert.deepEqual(await commandInPage(driver, "plugin:updater|check", { timeout: 5_000 }), { value: null }, "no further update");
    assert.equal(installed!.digest(), sha256(update.executable));
  });
});

describe("an update whose signature does not match its package", () => {
  // The page draws its screens (and the settings menu) once the authentication service answers.
  withLocalServices("desktop-updates-tampered");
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
  const desktop = withOwnProgram("desktop-updates-tampered", () => installed.executable);

  const packageRequests = () => service.requests().filter((r) => r.path.startsWith("/packages/")).length;
  const checkFinds = async () => (await commandInPage(desktop.program.driver, "plugin:updater|check", { timeout: 5_000 })).value;

  test("is refused after the download and leaves the program as it was", async () => {
    const { driver, process } = desktop.program;
    await waitFor("the page and its command bridge", () =>
      driver.executeScript<boolean>('return document.readyState === "complete" && Boolean(window.__SUNDEW_INTERNALS__);'),
    );
    // The page checks once at start-up by itself and is refused that offer; the check below is of another one
    // (other bytes, so another signature).
    await waitFor("the page's own download at start-up", () => packageRequests() >= 1 || undefined, { timeoutMs: 60_000 });
    service.publishWithWrongSignature(builtVersion, Buffer.concat([builtProgramPackage().pkg, Buffer.from("again")]));
    const found = await commandInPage(driver, "plugin:updater|check", { timeout: 5_000 });
    const offer = found.value as { rid: number; version: string } | null;
    assert.equal(offer?.version, builtVersion, JSON.stringify(found));
    const downloaded = await commandInPage(driver, "plugin:updater|download", { rid: offer.rid });
    assert.match(String(downloaded.error), /signature/, JSON.stringify(downloaded));
    const installing = await commandInPage(driver, "plugin:updater|install", { rid: offer.rid });
    assert.ok(installing.error, JSON.stringify(installing));
    assert.equal(installed.digest(), original);
    assert.deepEqual(installed.entries(), ["sundew-notes"]);
    assert.equal(runningExecutable(process.pid), installed.executable);
  });

  test("the refused package is not fetched again: later checks of the same offer find no update", async () => {
    const fetched = packageRequests();
    for (let i = 0; i < 3; i++) assert.equal(await checkFinds(), null, `check ${i + 1}`);
    assert.equal(packageRequests(), fetched);
    assert.equal(installed.digest(), original);
  });

  test("a package that cannot be installed is downloaded once across several checks", async () => {
    const { driver } = desktop.program;
    // Signed and named as the stand-in signs every release, but no tarball: the install fails.
    service.publish(builtVersion, Buffer.from("not an update package"));
    const before = packageRequests();
    const offer = (await checkFinds()) as { rid: number; version: string } | null;
    assert.equal(offer?.version, builtVersion, "the new offer is found");
    assert.deepEqual(await commandInPage(driver, "plugin:updater|download", { rid: offer.rid }), { value: null });
    const installing = await commandInPage(driver, "plugin:updater|install", { rid: offer.rid });
    assert.match(String(installing.error), /gzip/, JSON.stringify(installing));
    for (let i = 0; i < 3; i++) assert.equal(await checkFinds(), null, `check ${i + 1} after the failure`);
    assert.equal(packageRequests() - before, 1, JSON.stringify(service.requests()));
    assert.equal(installed.digest(), original);
    assert.deepEqual(installed.entries(), ["sundew-notes"]);
  });

  const nothingNewer: [string, () => void][] = [
    ["the running version is offered", () => service.publish(installedVersion, Buffer.from("same version"))],
    ["an older version is offered", () => service.publish("0.4.76", Buffer.from("older version"))],
    ["the release is withdrawn (204)", () => service.withdraw()],
  ];
  for (const [name, offer] of nothingNewer) {
    test(`when ${name}, a check finds no update`, async () => {
      offer();
      const found = await commandInPage(desktop.program.driver, "plugin:updater|check", { timeout: 5_000 });
      assert.deepEqual(found, { value: null });
      assert.equal(installed.digest(), original);
    });
  }

  test('"Shutdown" ends the program that kept its version, with exit code 0', async () => {
    const { driver, process } = desktop.program;
    await chooseEndingItem(driver, "Shutdown");
    assert.deepEqual(await within("the program to exit", process.exited, 20_000), { code: 0, signal: null });
    assert.equal(installed.digest(), original);
  });
});

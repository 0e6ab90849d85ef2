import { afterEach, describe, expect, it } from "vitest";
import {
  app,
  clerk,
  currentWindow,
  fs,
  http,
  invoke,
  isDesktop,
  onFocusChanged,
  opener,
  osType,
  process,
  ShellEvents,
  Store,
  toggleMainWindow,
  writeDownload,
} from "../src";
import { installFakeShell } from "./fake-shell";

let shell: ReturnType<typeof installFakeShell> | undefined;
afterEach(() => {
  shell?.uninstall();
  shell = undefined;
});

const ok = (value: unknown) => () => value;

describe("outside the desktop program", () => {
  it("reports no shell and rejects commands", async () => {
    expect(isDesktop()).toBe(false);
    expect(osType()).toBeUndefined();
    await expect(invoke("toggle_main_window")).rejects.toThrow("command bridge is missing");
  });
});

describe("typed wrappers send the shell's command names and arguments", () => {
  const table: { name: string; run: () => Promise<unknown>; cmd: string; args: unknown }[] = [
    { name: "toggle", run: () => toggleMainWindow(), cmd: "toggle_main_window", args: {} },
    { name: "icon", run: () => app.defaultWindowIcon(), cmd: "plugin:app|default_window_icon", args: {} },
    { name: "minimize", run: () => currentWindow.minimize(), cmd: "plugin:window|minimize", args: {} },
    { name: "exit", run: () => process.exit(), cmd: "plugin:process|exit", args: { code: 0 } },
    { name: "relaunch", run: () => process.relaunch(), cmd: "plugin:process|restart", args: {} },
    { name: "open", run: () => opener.openUrl("https://x.example/"), cmd: "plugin:opener|open_url", args: { url: "https://x.example/" } },
    { name: "clerk get", run: () => clerk.getClientAuthorizationHeader(), cmd: "plugin:clerk|get_client_authorization_header", args: {} },
    { name: "clerk set", run: () => clerk.setClientAuthorizationHeader("v"), cmd: "plugin:clerk|set_client_authorization_header", args: { header: "v" } },
    { name: "http send", run: () => http.send(3), cmd: "plugin:http|fetch_send", args: { rid: 3 } },
    {
      name: "download",
      run: () => writeDownload("a b.md", new Uint8Array([35, 32])),
      cmd: "plugin:fs|write_file",
      args: { path: "a b.md", data: new Uint8Array([35, 32]), options: { baseDir: 7 } },
    },
    {
      name: "text file",
      run: () => fs.writeTextFile("n.md", "# x", { baseDir: 7 }),
      cmd: "plugin:fs|write_text_file",
      args: { path: "n.md", data: "# x", options: { baseDir: 7 } },
    },
  ];
  it.each(table)("$name", async ({ run, cmd, args }) => {
    shell = installFakeShell({ [cmd]: ok(null) });
    await run();
    expect(shell.calls).toEqual([{ cmd, args }]);
  });
});

describe("answers and rejections", () => {
  it("resolves with the shell's value and rejects with its error text", async () => {
    shell = installFakeShell({ "plugin:app|version": ok("0.4.78") });
    await expect(app.version()).resolves.toBe("0.4.78");
    await expect(currentWindow.setTitle("x")).rejects.toBe("Command plugin:window|set_title not found");
  });

  it("reads the OS type synchronously", () => {
    shell = installFakeShell();
    expect(isDesktop()).toBe(true);
    expect(osType()).toBe("linux");
  });

  it("store get distinguishes a missing key from a stored null", async () => {
    const values: Record<string, [unknown, boolean]> = { theme: ["dark", true], empty: [null, true], none: [null, false] };
    shell = installFakeShell({
      "plugin:store|load": ok(5),
      "plugin:store|get": (args) => values[(args as { key: string }).key],
    });
    const store = await Store.load("settings.json");
    expect(store.rid).toBe(5);
    await expect(store.get("theme")).resolves.toBe("dark");
    await expect(store.get("empty")).resolves.toBeNull();
    await expect(store.get("none")).resolves.toBeUndefined();
  });
});

describe("events", () => {
  it("focus and blur reach onFocusChanged until it unsubscribes", async () => {
    shell = installFakeShell();
    const seen: boolean[] = [];
    const off = await onFocusChanged((f) => seen.push(f));
    shell.deliver(ShellEvents.blur, null);
    shell.deliver(ShellEvents.focus, null);
    off();
    shell.deliver(ShellEvents.blur, null);
    expect(seen).toEqual([false, true]);
  });
});

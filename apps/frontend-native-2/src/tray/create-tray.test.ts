import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/hotkeys/global-shell-fake";

const log = vi.hoisted(() => ({ error: vi.fn(), warn: vi.fn(), info: vi.fn(), debug: vi.fn() }));
vi.mock("@/logger", () => ({ logger: () => log }));

const { initTray } = await import("@/tray/create-tray");

const EVENT = "sundew://tray";
const trayAnswers = {
  "plugin:app|default_window_icon": () => 7,
  "plugin:tray|new": () => [1, "tray-1"],
  toggle_main_window: () => null,
};
const toggles = (shell: ReturnType<typeof installFakeShell>) =>
  shell.commands().filter((c) => c === "toggle_main_window").length;

beforeEach(() => vi.clearAllMocks());
afterEach(() => vi.unstubAllGlobals());

describe("tray icon", () => {
  it("is created with the default window icon", async () => {
    const shell = installFakeShell(trayAnswers);
    await initTray();
    expect(shell.calls.find((c) => c.cmd === "plugin:tray|new")!.args).toEqual({ options: { icon: 7 } });
  });

  it.each([
    { name: "left press", payload: { type: "Click", button: "Left", buttonState: "Down" }, count: 1 },
    { name: "right press", payload: { type: "Click", button: "Right", buttonState: "Down" }, count: 1 },
    { name: "middle press", payload: { type: "Click", button: "Middle", buttonState: "Down" }, count: 1 },
    { name: "release", payload: { type: "Click", button: "Left", buttonState: "Up" }, count: 0 },
    { name: "double click", payload: { type: "DoubleClick", button: "Left" }, count: 0 },
    { name: "hover", payload: { type: "Enter" }, count: 0 },
    { name: "move", payload: { type: "Move" }, count: 0 },
    { name: "leave", payload: { type: "Leave" }, count: 0 },
  ])("a $name toggles the window $count times", async ({ payload, count }) => {
    const shell = installFakeShell(trayAnswers);
    await initTray();
    shell.deliver(EVENT, { id: "tray-1", ...payload });
    await Promise.resolve();
    expect(toggles(shell)).toBe(count);
  });

  it("without a default icon logs and creates no tray", async () => {
    const shell = installFakeShell({ ...trayAnswers, "plugin:app|default_window_icon": () => null });
    await initTray();
    expect(log.error).toHaveBeenCalledWith("Failed to load default window icon");
    expect(shell.commands()).not.toContain("plugin:tray|new");
  });

  it("rejects when the shell has no tray host and leaves no listener behind", async () => {
    const shell = installFakeShell({ ...trayAnswers, "plugin:tray|new": () => Promise.reject("no tray host") });
    await expect(initTray()).rejects.toBe("no tray host");
    expect(shell.listenerCount(EVENT)).toBe(0);
  });
});

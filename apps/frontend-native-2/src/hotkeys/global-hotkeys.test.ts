import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/hotkeys/global-shell-fake";

const log = vi.hoisted(() => ({ error: vi.fn(), warn: vi.fn(), info: vi.fn(), debug: vi.fn() }));
vi.mock("@/logger", () => ({ logger: () => log }));

const { onGlobalShortcut, setupOSLevelHotkeys } = await import("@/hotkeys/global-hotkeys");

const EVENT = "sundew://global-shortcut";
const ok = () => null;
const shortcutAnswers = {
  "plugin:global-shortcut|unregister_all": ok,
  "plugin:global-shortcut|register": ok,
  toggle_main_window: ok,
};

beforeEach(() => vi.clearAllMocks());
afterEach(() => vi.unstubAllGlobals());

describe("OS-wide shortcut registration", () => {
  it("unregisters everything first, then registers cmd+esc unchanged", async () => {
    const shell = installFakeShell(shortcutAnswers);
    await setupOSLevelHotkeys();
    expect(shell.commands()).toEqual(["plugin:global-shortcut|unregister_all", "plugin:global-shortcut|register"]);
    expect(shell.calls[1]!.args).toEqual({ shortcuts: ["cmd+esc"] });
    expect(log.error).not.toHaveBeenCalled();
  });

  it("shares one registration between overlapping calls, and a later mount replaces it", async () => {
    const shell = installFakeShell(shortcutAnswers);
    await Promise.all([setupOSLevelHotkeys(), setupOSLevelHotkeys()]);
    expect(shell.commands().filter((c) => c.endsWith("|register"))).toHaveLength(1);
    await setupOSLevelHotkeys();
    expect(shell.commands().filter((c) => c.endsWith("|register"))).toHaveLength(2);
    expect(shell.listenerCount(EVENT)).toBe(1);
    shell.deliver(EVENT, { shortcut: "cmd+esc", state: "Pressed" });
    expect(shell.commands().filter((c) => c === "toggle_main_window")).toHaveLength(1);
  });

  it("does nothing in a window other than main", async () => {
    const shell = installFakeShell(shortcutAnswers);
    await setupOSLevelHotkeys("settings");
    expect(shell.calls).toEqual([]);
  });

  it("logs a refused registration once and lets a later mount try afresh", async () => {
    const shell = installFakeShell({ "plugin:global-shortcut|unregister_all": ok });
    await setupOSLevelHotkeys();
    expect(log.error).toHaveBeenCalledWith("Failed to setup hotkeys", { error: "command plugin:global-shortcut|register not found" });
    await setupOSLevelHotkeys();
    expect(shell.commands().filter((c) => c.endsWith("|register"))).toHaveLength(2);
  });
});

describe("shortcut events", () => {
  it.each([
    { payload: { shortcut: "cmd+esc", state: "Pressed" }, label: "main", toggles: true },
    { payload: { shortcut: "cmd+esc", state: "Released" }, label: "main", toggles: false },
    { payload: { shortcut: "cmd+esc", state: "Pressed" }, label: "other", toggles: false },
  ] as const)("$payload.state in window $label toggles: $toggles", async ({ payload, label, toggles }) => {
    const shell = installFakeShell(shortcutAnswers);
    onGlobalShortcut(payload, label);
    await vi.waitFor(() => Promise.resolve());
    expect(shell.commands().includes("toggle_main_window")).toBe(toggles);
  });

  it("logs a refused toggle as Failed to toggle visibility", async () => {
    installFakeShell({});
    onGlobalShortcut({ shortcut: "cmd+esc", state: "Pressed" });
    await vi.waitFor(() =>
      expect(log.error).toHaveBeenCalledWith("Failed to toggle visibility", { error: "command toggle_main_window not found" }),
    );
  });
});

import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/hotkeys/global-shell-fake";

const log = vi.hoisted(() => ({ error: vi.fn(), warn: vi.fn(), info: vi.fn(), debug: vi.fn() }));
vi.mock("@/logger", () => ({ logger: () => log }));

const { useUpdateStore, UPDATE_CHECK_INTERVAL_MS } = await import("@/updater/update-store");
const { UpdateStatus } = await import("@/updater/update-status");

const CHECK = "plugin:updater|check";
const offer = { rid: 3, currentVersion: "0.4.78", version: "0.4.79" };
const never = () => new Promise(() => {});
const ok = () => null;
const state = () => useUpdateStore.getState().state;
const checks = (shell: ReturnType<typeof installFakeShell>) => shell.commands().filter((c) => c === CHECK).length;

beforeEach(() => {
  vi.useFakeTimers();
  vi.clearAllMocks();
  useUpdateStore.setState({ state: { state: "unknown" }, updateInterval: null });
});
afterEach(() => {
  clearInterval(useUpdateStore.getState().updateInterval ?? undefined);
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("update checks", () => {
  it.each<{ name: string; answers: Record<string, () => unknown>; end: object & { state: string; error?: string } }>([
    { name: "no update", answers: { [CHECK]: ok }, end: { state: "latest" } },
    {
      name: "an update",
      answers: { [CHECK]: () => offer, "plugin:updater|download": ok, "plugin:updater|install": ok },
      end: { state: "ready_to_restart" },
    },
    {
      name: "a refused signature",
      answers: { [CHECK]: () => offer, "plugin:updater|download": () => Promise.reject("signature mismatch") },
      end: { state: "error", error: "signature mismatch" },
    },
    { name: "a failed check", answers: { [CHECK]: () => Promise.reject(new Error("HTTP 500")) }, end: { state: "error", error: "HTTP 500" } },
  ])("$name ends in $end.state", async ({ answers, end }) => {
    const shell = installFakeShell(answers);
    useUpdateStore.getState().checkUpdate();
    expect(state()).toEqual({ state: "checking" });
    await vi.advanceTimersByTimeAsync(0);
    expect(state()).toEqual(end);
    expect(shell.calls.find((c) => c.cmd === CHECK)!.args).toEqual({ timeout: 5000 });
    if (end.state === "error") expect(log.error).toHaveBeenCalledWith("Update check failed", { error: end.error });
    // The install step never runs after a failed download.
    if (end.state === "error") expect(shell.commands()).not.toContain("plugin:updater|install");
  });

  it("a check slower than 5 s ends in error and the next one comes 5 minutes after the start", async () => {
    const shell = installFakeShell({ [CHECK]: never });
    useUpdateStore.getState().init();
    await vi.advanceTimersByTimeAsync(4_999);
    expect(state()).toEqual({ state: "checking" });
    await vi.advanceTimersByTimeAsync(1);
    expect(state().state).toBe("error");
    expect(checks(shell)).toBe(1);
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS - 5_001);
    expect(checks(shell)).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(checks(shell)).toBe(2);
    expect(state()).toEqual({ state: "checking" });
  });

  it("init twice starts one timer", async () => {
    const shell = installFakeShell({ [CHECK]: ok });
    useUpdateStore.getState().init();
    useUpdateStore.getState().init();
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS * 2);
    expect(checks(shell)).toBe(3);
  });

  it("refuses a second check while one runs", async () => {
    const shell = installFakeShell({ [CHECK]: never });
    useUpdateStore.getState().checkUpdate();
    useUpdateStore.getState().checkUpdate();
    expect(checks(shell)).toBe(1);
    expect(log.debug).toHaveBeenCalledWith("Update check skipped - already in progress");
  });

  it("stays ready to restart: later checks neither hide the button nor download again", async () => {
    const shell = installFakeShell({ [CHECK]: () => offer, "plugin:updater|download": ok, "plugin:updater|install": ok });
    useUpdateStore.getState().init();
    await vi.advanceTimersByTimeAsync(UPDATE_CHECK_INTERVAL_MS * 2);
    expect(state()).toEqual({ state: "ready_to_restart" });
    expect(shell.commands().filter((c) => c === "plugin:updater|download")).toHaveLength(1);
  });
});

describe("install and the Update Ready button", () => {
  it("relaunches only when ready to restart", () => {
    const shell = installFakeShell({ "plugin:process|restart": ok });
    useUpdateStore.getState().install();
    expect(log.warn).toHaveBeenCalledWith("Install called but not ready to restart");
    expect(shell.calls).toEqual([]);
    useUpdateStore.setState({ state: { state: "ready_to_restart" } });
    useUpdateStore.getState().install();
    expect(shell.commands()).toEqual(["plugin:process|restart"]);
  });

  it.each([
    { environment: "prod", state: "ready_to_restart", shown: true },
    { environment: "dev", state: "ready_to_restart", shown: false },
    { environment: "prod", state: "checking", shown: false },
    { environment: "prod", state: "latest", shown: false },
  ] as const)("$environment in $state shows the button: $shown", ({ environment, state: s, shown }) => {
    useUpdateStore.setState({ state: { state: s } });
    render(<UpdateStatus environment={environment} />);
    expect(screen.queryByRole("button", { name: "Update Ready" }) !== null).toBe(shown);
  });

  it("the button relaunches the program", () => {
    const shell = installFakeShell({ "plugin:process|restart": ok });
    useUpdateStore.setState({ state: { state: "ready_to_restart" } });
    render(<UpdateStatus environment="prod" />);
    fireEvent.click(screen.getByRole("button", { name: "Update Ready" }));
    expect(shell.commands()).toEqual(["plugin:process|restart"]);
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell } from "@/hotkeys/global-shell-fake";
import {
  CAPTION_BUTTON_CLASS,
  CAPTION_BUTTON_ID_PREFIX,
  createDecorations,
  needsTitleBar,
  SNAP_DELAY_MS,
  TITLE_BAR_ATTRIBUTE,
} from "@/patching/title-bar";

const windowAnswers = Object.fromEntries(
  ["minimize", "toggle_maximize", "close", "set_focus", "start_dragging"].map((c) => [`plugin:window|${c}`, () => null]),
);
let maximized = false;
const answers = { ...windowAnswers, "plugin:window|is_maximized": () => maximized };

const button = (name: string) => document.getElementById(CAPTION_BUTTON_ID_PREFIX + name) as HTMLButtonElement;
const bar = () => document.querySelector(`[${TITLE_BAR_ATTRIBUTE}]`) as HTMLElement;

/** Builds the title bar, then a page change that lets the debounced creator add the buttons. */
async function decorate() {
  createDecorations();
  document.body.appendChild(document.createElement("main"));
  await vi.advanceTimersByTimeAsync(100);
}

beforeEach(() => {
  vi.useFakeTimers();
  maximized = false;
  document.body.innerHTML = "";
  document.head.innerHTML = "";
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("title bar", () => {
  it.each([
    { os: "windows", shown: true },
    { os: "linux", shown: true },
    { os: "macos", shown: false },
    { os: undefined, shown: false },
  ])("runs on $os: $shown", ({ os, shown }) => expect(needsTitleBar(os)).toBe(shown));

  it("adds one strip with a drag area and, after a page change, the three buttons in order", async () => {
    installFakeShell(answers);
    await decorate();
    expect(document.querySelectorAll(`[${TITLE_BAR_ATTRIBUTE}]`)).toHaveLength(1);
    expect(bar().style.position).toBe("fixed");
    expect(bar().firstElementChild!.hasAttribute("data-drag-region")).toBe(true);
    const ids = [...bar().querySelectorAll(`.${CAPTION_BUTTON_CLASS}`)].map((b) => b.id);
    expect(ids).toEqual(["minimize", "maximize", "close"].map((n) => CAPTION_BUTTON_ID_PREFIX + n));
    expect(button("close").querySelector("svg")).not.toBeNull();
    // Later changes add nothing more.
    document.body.appendChild(document.createElement("p"));
    await vi.advanceTimersByTimeAsync(100);
    expect(bar().querySelectorAll(`.${CAPTION_BUTTON_CLASS}`)).toHaveLength(3);
    expect(document.head.querySelectorAll("style")).toHaveLength(1);
  });

  it("leaves an existing strip alone and only gives it buttons", async () => {
    installFakeShell(answers);
    const existing = document.createElement("div");
    existing.setAttribute(TITLE_BAR_ATTRIBUTE, "");
    document.body.appendChild(existing);
    await decorate();
    expect(bar()).toBe(existing);
    expect(existing.querySelectorAll(`.${CAPTION_BUTTON_CLASS}`)).toHaveLength(3);
  });

  it.each([
    { name: "minimize", command: "plugin:window|minimize" },
    { name: "maximize", command: "plugin:window|toggle_maximize" },
    { name: "close", command: "plugin:window|close" },
  ])("the $name button sends $command", async ({ name, command }) => {
    const shell = installFakeShell(answers);
    await decorate();
    button(name).click();
    expect(shell.commands()).toEqual([command]);
  });

  it("a resize re-reads the maximised state and swaps the icon", async () => {
    const shell = installFakeShell(answers);
    await decorate();
    const before = button("maximize").innerHTML;
    maximized = true;
    shell.deliver("sundew://resize", { width: 1024, height: 768 });
    await vi.advanceTimersByTimeAsync(0);
    expect(button("maximize").getAttribute("aria-label")).toBe("Restore");
    expect(button("maximize").innerHTML).not.toBe(before);
    maximized = false;
    shell.deliver("sundew://resize", { width: 800, height: 600 });
    await vi.advanceTimersByTimeAsync(0);
    expect(button("maximize").innerHTML).toBe(before);
  });

  it.each([
    { name: "resting on maximise focuses the window and sends no snap-overlay command", leave: false, focus: 1 },
    { name: "leaving before the delay sends nothing", leave: true, focus: 0 },
  ])("$name", async ({ leave, focus }) => {
    const shell = installFakeShell(answers);
    await decorate();
    button("maximize").dispatchEvent(new Event("pointerenter"));
    await vi.advanceTimersByTimeAsync(SNAP_DELAY_MS - 1);
    if (leave) button("maximize").dispatchEvent(new Event("pointerleave"));
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.commands().filter((c) => c === "plugin:window|set_focus")).toHaveLength(focus);
    expect(shell.commands().some((c) => c.startsWith("plugin:overlay-titlebar"))).toBe(false);
  });

  it.each([
    { name: "a single press drags", detail: 1, button: 0, command: "plugin:window|start_dragging" },
    { name: "a double press toggles maximise", detail: 2, button: 0, command: "plugin:window|toggle_maximize" },
    { name: "a secondary press does nothing", detail: 1, button: 2, command: undefined },
  ])("on the strip, $name", async ({ detail, button: which, command }) => {
    const shell = installFakeShell(answers);
    await decorate();
    bar().firstElementChild!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, detail, button: which }));
    expect(shell.commands()[0]).toBe(command);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { compileHotkeyMatchers, defaultHotkeys, firstMatchingHotkey, type HotkeyName } from "./hotkey-table";
import { sideBarSearch, toggleFocusSearch, toggleModeSearch } from "./nav-search";
import { listenForHotkeys } from "./workspace-hotkey-manager";

const linux = compileHotkeyMatchers(defaultHotkeys, "linux");
const mac = compileHotkeyMatchers(defaultHotkeys, "macos");
const press = (code: string, mods: Partial<Record<"ctrlKey" | "shiftKey" | "metaKey" | "altKey", boolean>> = {}) => ({
  code,
  ctrlKey: false,
  shiftKey: false,
  metaKey: false,
  altKey: false,
  ...mods,
});

describe("firstMatchingHotkey", () => {
  it.each([
    ["Ctrl+Shift+N still creates a note", linux, press("KeyN", { ctrlKey: true, shiftKey: true }), "newNote"],
    ["Ctrl+Shift+I toggles the mode", linux, press("KeyI", { ctrlKey: true, shiftKey: true }), "toggleMode"],
    ["Ctrl+P opens the note search", linux, press("KeyP", { ctrlKey: true }), "selectNote"],
    ["Ctrl+F is taken (and swallowed)", linux, press("KeyF", { ctrlKey: true }), "search"],
    ["Super+Escape is the visibility chord", linux, press("Escape", { metaKey: true }), "toggleVisibility"],
    ["Cmd+P on macOS", mac, press("KeyP", { metaKey: true }), "selectNote"],
    ["Ctrl+P on macOS is nothing", mac, press("KeyP", { ctrlKey: true }), null],
    ["a plain letter is nothing", linux, press("KeyP"), null],
    ["Ctrl+I without Shift is the editor's", linux, press("KeyI", { ctrlKey: true }), null],
  ] as const)("%s", (_case, matchers, event, expected) => {
    expect(firstMatchingHotkey(matchers, event)).toBe(expected);
  });
});

describe("navigation search updaters", () => {
  it.each([
    ["journal -> focus hides the menu", toggleModeSearch, { chatId: "c" }, { chatId: "c", mode: "focus", menu: "hidden" }],
    ["focus -> journal mounts the menu", toggleModeSearch, { mode: "focus", menu: "sheet" }, { mode: "journal", menu: "mounted" }],
    ["sideBar hides a mounted menu", sideBarSearch, {}, { menu: "hidden" }],
    ["sideBar hides a sheet", sideBarSearch, { mode: "focus", menu: "sheet" }, { mode: "focus", menu: "hidden" }],
    ["sideBar in focus mode shows a sheet", sideBarSearch, { mode: "focus", menu: "hidden" }, { mode: "focus", menu: "sheet" }],
    ["sideBar in journal mode mounts", sideBarSearch, { menu: "hidden" }, { menu: "mounted" }],
    ["an absent focus becomes chat", toggleFocusSearch, { tagId: "t" }, { tagId: "t", focus: "chat" }],
    ["chat becomes note", toggleFocusSearch, { focus: "chat" }, { focus: "note" }],
  ] as const)("%s", (_case, update, before, after) => {
    expect(update(before)).toEqual(after);
  });
});

describe("listenForHotkeys", () => {
  let stop: (() => void) | undefined;
  afterEach(() => {
    stop?.();
    document.body.innerHTML = "";
  });
  const actions = () =>
    Object.fromEntries(Object.keys(defaultHotkeys).map((name) => [name, vi.fn()])) as unknown as Record<HotkeyName, () => void>;

  it("a workspace chord wins over an element's own binding of the same keys", () => {
    const handlers = actions();
    stop = listenForHotkeys(document, linux, handlers);
    const editor = document.createElement("div");
    const italic = vi.fn();
    editor.addEventListener("keydown", italic);
    document.body.append(editor);
    const event = new KeyboardEvent("keydown", { code: "KeyI", key: "I", ctrlKey: true, shiftKey: true, bubbles: true, cancelable: true });
    editor.dispatchEvent(event);
    expect(handlers.toggleMode).toHaveBeenCalledOnce();
    expect(italic).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(true);
  });

  it("other keys reach the element untouched", () => {
    const handlers = actions();
    stop = listenForHotkeys(document, linux, handlers);
    const editor = document.createElement("div");
    const own = vi.fn();
    editor.addEventListener("keydown", own);
    document.body.append(editor);
    const event = new KeyboardEvent("keydown", { code: "KeyI", key: "i", ctrlKey: true, bubbles: true, cancelable: true });
    editor.dispatchEvent(event);
    expect(own).toHaveBeenCalledOnce();
    expect(event.defaultPrevented).toBe(false);
    expect(Object.values(handlers).some((fn) => (fn as ReturnType<typeof vi.fn>).mock.calls.length > 0)).toBe(false);
  });
});

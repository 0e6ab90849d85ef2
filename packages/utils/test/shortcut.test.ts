import { describe, expect, it } from "vitest";
import {
  KEY_COUNT,
  parseShortcut,
  shortcutMatchesKeyboardEvent,
  shortcutToSym,
  type AppOsType,
  type Shortcut,
} from "../src/index.ts";
import { captureLogs, messageOf } from "./capture-logs.ts";

const records = captureLogs();

const MULTIPLE_KEYS =
  "Multiple keys in shortcut or key in invalid position. Key must be the last one.";

function parsed(text: string): Shortcut {
  const r = parseShortcut(text);
  if (r.error) throw r.error;
  return r.result;
}

const key = (value: string) => ({ kind: "key", value }) as const;
const mod = (value: string) => ({ kind: "modifier", value }) as const;

describe("parseShortcut", () => {
  it.each([
    ["cmdorctrl+shift+i", [mod("cmdOrCtrl"), mod("shift"), key("keyi")]],
    [" Ctrl + Shift + I ", [mod("ctrl"), mod("shift"), key("keyi")]],
    ["A", [key("keya")]],
    ["Cmd+K", [mod("cmd"), key("keyk")]],
    ["option+command+super+win", [mod("alt"), mod("cmd"), mod("cmd"), mod("cmd")]],
    ["control+commandorcontrol+cmdorcontrol+commandorctrl", [mod("ctrl"), mod("cmdOrCtrl"), mod("cmdOrCtrl"), mod("cmdOrCtrl")]],
    ["ctrl+shift", [mod("ctrl"), mod("shift")]],
    ["shift+shift+esc", [mod("shift"), mod("shift"), key("escape")]],
    ["ctrl+up", [mod("ctrl"), key("arrowup")]],
    ["ctrl+[", [mod("ctrl"), key("bracketleft")]],
    ["ctrl+\\", [mod("ctrl"), key("backslash")]],
    ["num5", [key("numpad5")]],
    ["numenter", [key("numpadenter")]],
    ["NumpadAdd", [key("numpadadd")]],
    ["pausebreak", [key("pause")]],
    ["f24", [key("f24")]],
    ["MediaTrackNext", [key("mediatracknext")]],
    ["7", [key("digit7")]],
  ])("%j parses", (text, parts) => {
    expect(parseShortcut(text)).toEqual({ result: parts, error: null });
  });

  it.each([
    ["", "Empty shortcut key"],
    ["ctrl+", "Empty shortcut key"],
    ["ctrl++a", "Empty shortcut key"],
    ["shift+a+b", MULTIPLE_KEYS],
    ["a+shift", MULTIPLE_KEYS],
    ["a+ctrl", MULTIPLE_KEYS],
    ["ctrl+plus", "Invalid key: plus"],
    ["ctrl+f25", "Invalid key: f25"],
    ["ctrl+ Hyper ", "Invalid key: hyper"],
    ["constructor", "Invalid key: constructor"],
    ["__proto__+a", "Invalid key: __proto__"],
    ["ctrl+toString", "Invalid key: tostring"],
    ["hasOwnProperty+shift", "Invalid key: hasownproperty"],
    ["valueOf", "Invalid key: valueof"],
  ])("%j fails with %j", (text, message) => {
    const r = parseShortcut(text);
    expect(r.result).toBeNull();
    expect(r.error).toBeInstanceOf(Error);
    expect(r.error?.message).toBe(message);
  });

  it("knows 117 keys", () => {
    expect(KEY_COUNT).toBe(117);
  });
});

describe("shortcutToSym", () => {
  it.each([
    ["macos", "cmdorctrl+shift+i", "⌘⇧I"],
    ["windows", "cmdorctrl+shift+i", "⌃⇧I"],
    ["linux", "cmdorctrl+shift+i", "⌃⇧I"],
    ["windows", "cmd+esc", "❖Esc"],
    ["linux", "cmd+esc", "✦Esc"],
    ["macos", "alt+ctrl+backspace", "⌥⌃⌫"],
    ["linux", "ctrl+up", "⌃arrowup"],
    ["ios", "cmdorctrl+shift+i", "I"],
    ["android", "alt+enter", "⏎"],
    ["macos", "tab", "↹"],
    ["macos", "shift+space", "⇧␣"],
    ["macos", "ctrl+`", "⌃`"],
    ["macos", "ctrl+backslash", "⌃\\"],
    ["macos", "digit3", "3"],
    ["windows", "pagedown", "pagedown"],
    ["windows", "num0", "numpad0"],
  ] as [AppOsType, string, string][])("%s: %j shows %j", (os, text, sym) => {
    expect(shortcutToSym(os)(parsed(text))).toBe(sym);
  });
});

describe("shortcutMatchesKeyboardEvent", () => {
  const event = (code: string, mods: Partial<Record<"alt" | "ctrl" | "shift" | "meta", boolean>> = {}) => ({
    code,
    altKey: !!mods.alt,
    ctrlKey: !!mods.ctrl,
    shiftKey: !!mods.shift,
    metaKey: !!mods.meta,
  });

  it.each([
    ["windows", "cmd+esc", event("Escape", { meta: true }), true],
    ["windows", "cmd+esc", event("Escape", { ctrl: true }), false],
    ["macos", "cmdorctrl+n", event("KeyN", { meta: true }), true],
    ["macos", "cmdorctrl+n", event("KeyN", { ctrl: true }), false],
    ["windows", "cmdorctrl+n", event("KeyN", { ctrl: true }), true],
    ["windows", "cmdorctrl+n", event("KeyN", { meta: true }), false],
    ["linux", "cmdorctrl+n", event("KeyN", { ctrl: true }), true],
    ["windows", "cmdorctrl+n", event("KeyN", { ctrl: true, shift: true }), true],
    ["ios", "cmdorctrl+n", event("KeyN", { ctrl: true, meta: true }), false],
    ["android", "cmdorctrl+n", event("KeyN", { ctrl: true, meta: true }), false],
    ["linux", "esc", event("Escape", { alt: true, ctrl: true, shift: true, meta: true }), true],
    ["linux", "esc", event("KeyE"), false],
    ["linux", "alt+shift+a", event("KeyA", { alt: true }), false],
    ["linux", "alt+shift+a", event("KeyA", { alt: true, shift: true }), true],
    ["linux", "ctrl+[", event("BracketLeft", { ctrl: true }), true],
    ["linux", "ctrl+2", event("Digit2", { ctrl: true }), true],
    ["linux", "ctrl+2", event("Numpad2", { ctrl: true }), false],
  ] as [AppOsType, string, ReturnType<typeof event>, boolean][])(
    "%s: %j against %o is %s",
    (os, text, e, matches) => {
      expect(shortcutMatchesKeyboardEvent(os)(text)(e)).toBe(matches);
    },
  );

  it("matches by physical key code whatever character the layout produces", () => {
    // On a French AZERTY keyboard the key at the position of Q produces "a".
    const azertyA = { ...event("KeyQ", { ctrl: true }), key: "a" };
    expect(shortcutMatchesKeyboardEvent("linux")("ctrl+q")(azertyA)).toBe(true);
    expect(shortcutMatchesKeyboardEvent("linux")("ctrl+a")(azertyA)).toBe(false);
  });

  it("accepts a parsed shortcut, and an empty one matches everything", () => {
    expect(shortcutMatchesKeyboardEvent("macos")(parsed("cmd+k"))(event("KeyK", { meta: true }))).toBe(true);
    expect(shortcutMatchesKeyboardEvent("macos")([])(event("F5"))).toBe(true);
  });

  it("logs and throws when made from invalid text", () => {
    expect(() => shortcutMatchesKeyboardEvent("linux")("ctrl+plus")).toThrow("Invalid shortcut");
    expect(records.map(messageOf)).toEqual(["Invalid shortcut"]);
    expect(records[0].level).toBe("error");
    expect((records[0].properties.error as Error).message).toBe("Invalid key: plus");
  });
});

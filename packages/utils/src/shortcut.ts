import { logger } from "./logger.ts";
import { resultError, resultOk, type Result } from "./result.ts";

/** Operating-system type as the shell reports it. */
export type AppOsType = "macos" | "windows" | "linux" | "ios" | "android";

export type ModifierValue = "alt" | "cmd" | "ctrl" | "shift" | "cmdOrCtrl";

export type ShortcutPart =
  | { kind: "modifier"; value: ModifierValue }
  | { kind: "key"; value: string };

/** Modifiers in written order, then at most one key as the last part. */
export type Shortcut = ShortcutPart[];

/** The fields of a keyboard event that matching reads (native or synthetic). */
export interface ShortcutKeyboardEvent {
  code: string;
  altKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

/** Written modifier word -> modifier; a Map, so inherited names such as "constructor" are not words. */
const MODIFIER_WORDS = new Map<string, ModifierValue>(Object.entries({
  option: "alt",
  alt: "alt",
  command: "cmd",
  cmd: "cmd",
  super: "cmd",
  win: "cmd",
  control: "ctrl",
  ctrl: "ctrl",
  shift: "shift",
  cmdorctrl: "cmdOrCtrl",
  commandorcontrol: "cmdOrCtrl",
  cmdorcontrol: "cmdOrCtrl",
  commandorctrl: "cmdOrCtrl",
} satisfies Record<string, ModifierValue>));

const PUNCTUATION: Record<string, string> = {
  backquote: "`",
  backslash: "\\",
  bracketleft: "[",
  bracketright: "]",
  comma: ",",
  equal: "=",
  minus: "-",
  period: ".",
  quote: "'",
  semicolon: ";",
  slash: "/",
};

const range = (n: number, from = 0) => Array.from({ length: n }, (_, i) => i + from);
const LETTERS = range(26).map((i) => String.fromCharCode(97 + i));

/** Canonical key name (lower-cased KeyboardEvent.code) -> alias, or null. */
const KEYS: [string, string | null][] = [
  ...Object.entries(PUNCTUATION),
  ...range(10).map((d): [string, string] => [`digit${d}`, String(d)]),
  ...LETTERS.map((l): [string, string] => [`key${l}`, l]),
  ...["down", "left", "right", "up"].map((d): [string, string] => [`arrow${d}`, d]),
  ...range(10).map((d): [string, string] => [`numpad${d}`, `num${d}`]),
  ...["add", "decimal", "divide", "enter", "equal", "multiply", "subtract"].map(
    (op): [string, string] => [`numpad${op}`, `num${op}`],
  ),
  ["escape", "esc"],
  ["pause", "pausebreak"],
  ...[
    "backspace", "capslock", "enter", "space", "tab", "delete", "end", "home", "insert",
    "pagedown", "pageup", "printscreen", "scrolllock", "numlock",
  ].map((k): [string, null] => [k, null]),
  ...range(24, 1).map((n): [string, null] => [`f${n}`, null]),
  ...[
    "audiovolumedown", "audiovolumeup", "audiovolumemute", "mediaplay", "mediapause",
    "mediaplaypause", "mediastop", "mediatracknext", "mediatrackprevious",
  ].map((k): [string, null] => [k, null]),
];

/** Every accepted written form (canonical name or alias) -> canonical name. */
const KEY_LOOKUP = new Map<string, string>(
  KEYS.flatMap(([name, alias]) => (alias === null ? [[name, name]] : [[name, name], [alias, name]])),
);

/** Number of canonical key names. */
export const KEY_COUNT = KEYS.length;

function parseKey(part: string): Result<ShortcutPart> {
  const value = KEY_LOOKUP.get(part);
  if (value === undefined) return resultError(`Invalid key: ${part}`);
  return resultOk({ kind: "key", value });
}

/** Parses "cmdorctrl+shift+i"-style text; never throws. */
export function parseShortcut(text: string): Result<Shortcut> {
  const parts: Shortcut = [];
  let keyRead = false;
  for (const raw of text.split("+")) {
    const piece = raw.trim().toLowerCase();
    if (piece === "") return resultError("Empty shortcut key");
    if (keyRead) {
      return resultError(
        "Multiple keys in shortcut or key in invalid position. Key must be the last one.",
      );
    }
    const modifier = MODIFIER_WORDS.get(piece);
    if (modifier) {
      parts.push({ kind: "modifier", value: modifier });
      continue;
    }
    keyRead = true;
    const key = parseKey(piece);
    if (key.error) return key;
    parts.push(key.result);
  }
  return resultOk(parts);
}

const MODIFIER_SYMBOLS: Record<AppOsType, Record<ModifierValue, string>> = {
  macos: { cmd: "⌘", alt: "⌥", ctrl: "⌃", cmdOrCtrl: "⌘", shift: "⇧" },
  windows: { cmd: "❖", alt: "⌥", ctrl: "⌃", cmdOrCtrl: "⌃", shift: "⇧" },
  linux: { cmd: "✦", alt: "⌥", ctrl: "⌃", cmdOrCtrl: "⌃", shift: "⇧" },
  ios: { cmd: "", alt: "", ctrl: "", cmdOrCtrl: "", shift: "" },
  android: { cmd: "", alt: "", ctrl: "", cmdOrCtrl: "", shift: "" },
};

const NAMED_KEY_SYMBOLS: Record<string, string> = {
  ...PUNCTUATION,
  backspace: "⌫",
  enter: "⏎",
  space: "␣",
  tab: "↹",
  escape: "Esc",
};

function keySymbol(name: string): string {
  if (/^key[a-z]$/.test(name)) return name.slice(3).toUpperCase();
  if (/^digit[0-9]$/.test(name)) return name.slice(5);
  return NAMED_KEY_SYMBOLS[name] ?? name;
}

/** The shortcut as symbols for `os`, concatenated without separators. */
export const shortcutToSym =
  (os: AppOsType) =>
  (shortcut: Shortcut): string =>
    shortcut
      .map((part) =>
        part.kind === "modifier" ? MODIFIER_SYMBOLS[os][part.value] : keySymbol(part.value),
      )
      .join("");

function modifierHeld(os: AppOsType, modifier: ModifierValue, e: ShortcutKeyboardEvent): boolean {
  switch (modifier) {
    case "alt":
      return e.altKey;
    case "ctrl":
      return e.ctrlKey;
    case "shift":
      return e.shiftKey;
    case "cmd":
      return e.metaKey;
    case "cmdOrCtrl":
      if (os === "macos") return e.metaKey;
      if (os === "windows" || os === "linux") return e.ctrlKey;
      return false;
  }
}

/**
 * A predicate telling whether a keyboard event matches the shortcut, by
 * physical key code; modifiers the shortcut does not name are ignored.
 * Throws "Invalid shortcut" (after logging it) when given unparsable text.
 */
export const shortcutMatchesKeyboardEvent =
  (os: AppOsType) =>
  (shortcut: string | Shortcut): ((event: ShortcutKeyboardEvent) => boolean) => {
    let parts: Shortcut;
    if (typeof shortcut === "string") {
      const parsed = parseShortcut(shortcut);
      if (parsed.error) {
        logger().error("Invalid shortcut", { error: parsed.error });
        throw new Error("Invalid shortcut");
      }
      parts = parsed.result;
    } else {
      parts = shortcut;
    }
    return (event) =>
      parts.every((part) =>
        part.kind === "modifier"
          ? modifierHeld(os, part.value, event)
          : event.code.toLowerCase() === part.value,
      );
  };

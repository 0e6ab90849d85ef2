import { osType } from "@sundew/desktop-bridge";
import { shortcutMatchesKeyboardEvent, type AppOsType, type ShortcutKeyboardEvent } from "@sundew/utils";

/** The OS-wide chord that shows, focuses or hides the window. */
export const toggleVisibilityHotkey = { toggleVisibility: "cmd+esc" } as const;

/** The chords handled inside a workspace, in matching order. */
export const coreAppHotkeys = {
  toggleMode: "cmdorctrl+shift+i",
  toggleFocus: "cmdorctrl+shift+u",
  newNote: "cmdorctrl+n",
  selectNote: "cmdorctrl+p",
  commandPalette: "cmdorctrl+k",
  search: "cmdorctrl+f",
  sideBar: "cmdorctrl+shift+e",
} as const;

/** Every named chord of the application; the key order is the matching order. */
export const defaultHotkeys = { ...toggleVisibilityHotkey, ...coreAppHotkeys } as const;

export type HotkeyName = keyof typeof defaultHotkeys;
export type HotkeyMatcher = (event: ShortcutKeyboardEvent) => boolean;

/** The shortcut table (constant: there are no user settings for shortcuts). */
export function useHotkeys(): typeof defaultHotkeys {
  return defaultHotkeys;
}

// The operating system is read once; it cannot change while the page runs.
const OS: AppOsType = osType() ?? "linux";

/** One matcher per name for `os`, in the table's order. Throws "Invalid shortcut" on a chord that does not parse. */
export function compileHotkeyMatchers(
  table: Record<HotkeyName, string>,
  os: AppOsType,
): [HotkeyName, HotkeyMatcher][] {
  const matches = shortcutMatchesKeyboardEvent(os);
  return (Object.keys(table) as HotkeyName[]).map((name) => [name, matches(table[name])]);
}

const MATCHERS = compileHotkeyMatchers(defaultHotkeys, OS);

/** The compiled matchers of the shortcut table, in matching order. */
export function useHotkeyMatchers(): [HotkeyName, HotkeyMatcher][] {
  return MATCHERS;
}

/** The name of the first chord of `matchers` that the event matches, or null. */
export function firstMatchingHotkey(
  matchers: readonly [HotkeyName, HotkeyMatcher][],
  event: ShortcutKeyboardEvent,
): HotkeyName | null {
  for (const [name, matcher] of matchers) if (matcher(event)) return name;
  return null;
}

import { useEffect } from "react";
import { firstMatchingHotkey, useHotkeyMatchers, type HotkeyName } from "./hotkey-table";
import { useCoreAppNavActions } from "./use-core-app-nav-actions";

/**
 * Turns the workspace's chords into actions. The listener runs in the capture phase so a
 * workspace chord wins over an element's own binding of the same keys (the editor binds
 * Ctrl+Shift+I to italic); the matched press is cancelled and goes no further.
 */
export function WorkspaceHotKeyManager() {
  const matchers = useHotkeyMatchers();
  const nav = useCoreAppNavActions();
  // Re-attached after every render, so the listener always calls the current actions.
  useEffect(() => {
    const actions: Record<HotkeyName, () => void> = { ...nav, toggleVisibility: () => {} };
    const onKeyDown = (event: KeyboardEvent) => {
      const name = firstMatchingHotkey(matchers, event);
      if (name === null) return;
      event.preventDefault();
      event.stopPropagation();
      actions[name]();
    };
    document.addEventListener("keydown", onKeyDown, { capture: true });
    return () => document.removeEventListener("keydown", onKeyDown, { capture: true });
  });
  return null;
}

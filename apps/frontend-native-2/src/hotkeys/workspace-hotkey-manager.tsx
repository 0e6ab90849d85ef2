import { useEffect } from "react";
import { firstMatchingHotkey, useHotkeyMatchers, type HotkeyMatcher, type HotkeyName } from "./hotkey-table";
import { useCoreAppNavActions } from "./use-core-app-nav-actions";

/**
 * Listens for the chords on `target` in the capture phase: the first matching chord's press is
 * cancelled, goes no further and runs its action. Returns the function that stops listening.
 */
export function listenForHotkeys(
  target: EventTarget,
  matchers: readonly [HotkeyName, HotkeyMatcher][],
  actions: Record<HotkeyName, () => void>,
): () => void {
  const onKeyDown = (event: Event) => {
    const name = firstMatchingHotkey(matchers, event as KeyboardEvent);
    if (name === null) return;
    event.preventDefault();
    event.stopPropagation();
    actions[name]();
  };
  target.addEventListener("keydown", onKeyDown, { capture: true });
  return () => target.removeEventListener("keydown", onKeyDown, { capture: true });
}

/**
 * Turns the workspace's chords into actions. The listener runs in the capture phase so a
 * workspace chord wins over an element's own binding of the same keys (the editor binds
 * Ctrl+Shift+I to italic); the matched press is cancelled and goes no further.
 */
export function WorkspaceHotKeyManager() {
  const matchers = useHotkeyMatchers();
  const nav = useCoreAppNavActions();
  // Re-attached after every render, so the listener always calls the current actions.
  useEffect(() => listenForHotkeys(document, matchers, { ...nav, toggleVisibility: () => {} }));
  return null;
}

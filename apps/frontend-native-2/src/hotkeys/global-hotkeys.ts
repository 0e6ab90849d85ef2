import { globalShortcut, listen, ShellEvents, toggleMainWindow, type UnlistenFn } from "@sundew/desktop-bridge";
import { logger } from "@/logger";

/** The OS-wide chord that shows, focuses or hides the window. */
export const TOGGLE_VISIBILITY_CHORD = "cmd+esc";

/** This shell opens one web view, in the window "main". */
const MAIN_WINDOW_LABEL = "main";

export interface GlobalShortcutPayload {
  shortcut: string;
  state: "Pressed" | "Released";
}

let inFlight: Promise<void> | null = null;
let unlistenPresses: UnlistenFn | null = null;

/** Handles one event of the OS-wide shortcut: toggles the window on a press only. */
export function onGlobalShortcut(payload: GlobalShortcutPayload, windowLabel = MAIN_WINDOW_LABEL): void {
  if (payload.state !== "Pressed" || windowLabel !== MAIN_WINDOW_LABEL) return;
  if (payload.shortcut.toLowerCase() !== TOGGLE_VISIBILITY_CHORD) return;
  toggleMainWindow().catch((error: unknown) => {
    logger().error("Failed to toggle visibility", { error });
  });
}

async function register(): Promise<void> {
  await globalShortcut.unregisterAll();
  // Replace the previous subscription so that a second mount does not toggle twice.
  unlistenPresses?.();
  unlistenPresses = null;
  unlistenPresses = await listen<GlobalShortcutPayload>(ShellEvents.globalShortcut, (event) =>
    onGlobalShortcut(event.payload),
  );
  await globalShortcut.register([TOGGLE_VISIBILITY_CHORD]);
}

/**
 * Registers the OS-wide shortcut. Calls made while a registration is in flight
 * share it; a failure is logged and not retried.
 */
export async function setupOSLevelHotkeys(windowLabel = MAIN_WINDOW_LABEL): Promise<void> {
  if (windowLabel !== MAIN_WINDOW_LABEL) return;
  if (!inFlight) inFlight = register();
  const current = inFlight;
  try {
    await current;
  } catch (error) {
    logger().error("Failed to setup hotkeys", { error });
  } finally {
    if (inFlight === current) inFlight = null;
  }
}

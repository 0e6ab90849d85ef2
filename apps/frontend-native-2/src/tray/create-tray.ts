import { app, listen, ShellEvents, toggleMainWindow, tray } from "@sundew/desktop-bridge";
import { logger } from "@/logger";

/** A tray event as the shell delivers it. */
export interface TrayEvent {
  type: "Click" | "DoubleClick" | "Enter" | "Move" | "Leave";
  id: string;
  button?: "Left" | "Right" | "Middle";
  buttonState?: "Up" | "Down";
}

/** A press of any button toggles the window; every other event does nothing. */
export function onTrayEvent(event: TrayEvent): void {
  if (event.type === "Click" && event.buttonState === "Down") {
    // Not awaited: a rejection surfaces as an unhandled rejection for crash reporting.
    void toggleMainWindow();
  }
}

/** Creates the tray icon with the default window icon; rejects when the shell refuses the tray. */
export async function initTray(): Promise<void> {
  const icon = await app.defaultWindowIcon().catch(() => null);
  if (icon === null || icon === undefined) {
    logger().error("Failed to load default window icon");
    return;
  }
  const unlisten = await listen<TrayEvent>(ShellEvents.tray, (event) => onTrayEvent(event.payload));
  try {
    await tray.new({ icon });
  } catch (error) {
    unlisten();
    throw error;
  }
}

/**
 * Creates the tray icon and resolves once it exists. Rejects when the system
 * has no tray host; the bootstrap logs that and mounts the UI anyway.
 */
export function createTray(): Promise<void> {
  return initTray();
}

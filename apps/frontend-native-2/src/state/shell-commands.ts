import { opener, process as shellProcess, toggleMainWindow } from "@sundew/desktop-bridge";

export { toggleMainWindow };

/** Ends the program with exit code 0. */
export function exitApp(): Promise<void> {
  return shellProcess.exit(0);
}

/** Starts the program anew. */
export function relaunchApp(): Promise<void> {
  return shellProcess.relaunch();
}

/** Opens an address with the system's default handler (the browser for web links). */
export function openUrl(url: string): Promise<void> {
  return opener.openUrl(url).then(() => undefined);
}

import { invoke } from "@/auth/shell-bridge";

/** Hides, focuses or shows the window "main" (the shell's own command); null or the shell's error. */
export function toggleMainWindow(): Promise<null> {
  return invoke<null>("toggle_main_window");
}

/** Ends the program with exit code 0. */
export function exitApp(): Promise<void> {
  return invoke<void>("plugin:process|exit", { code: 0 });
}

/** Starts the program anew. */
export function relaunchApp(): Promise<void> {
  return invoke<void>("plugin:process|restart");
}

/** Opens an address with the system's default handler (the browser for web links). */
export function openUrl(url: string): Promise<void> {
  return invoke<void>("plugin:opener|open_url", { url });
}

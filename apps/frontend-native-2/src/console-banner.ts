import { APP_VERSION } from "@/env";

const BRAND_ART = [
  "                         ██",
  "                         ██",
  "                         ██",
  " ████  ██  ██ █████   █████  ████  ██   ██",
  "██     ██  ██ ██  ██ ██  ██ ██  ██ ██   ██",
  " ████  ██  ██ ██  ██ ██  ██ ██████ ██ █ ██",
  "    ██ ██  ██ ██  ██ ██  ██ ██     ███████",
  " ████   ████  ██  ██  █████  ████   ██ ██",
].join("\n");

/** The text with %c markers and the four styles of the start-up console message. */
export function consoleBannerArgs(version: string = APP_VERSION): string[] {
  return [
    `%c\n${BRAND_ART}\n\n\n%cRunning Version: %c${version}%c\nYou can use this version number when reporting issues.`,
    "color: #8b00c7; font-family: monospace;",
    "color: #6b7280; font-weight: bold;",
    "color: #10b981; font-weight: bold;",
    "color: #6b7280; font-style: italic;",
  ];
}

export function printConsoleBanner(): void {
  console.log(...consoleBannerArgs());
}

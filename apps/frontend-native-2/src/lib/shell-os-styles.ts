import type { AppOsType } from "@sundew/utils";

/** Rounded window corners on macOS (the window is transparent there), nothing elsewhere. */
export function getShellOsStyles(osType: AppOsType | undefined): string {
  return osType === "macos" ? "rounded-xl" : "";
}

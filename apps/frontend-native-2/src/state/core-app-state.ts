import { create } from "zustand";
import { logError } from "@/logger";
import { toggleMainWindow } from "@/state/shell-commands";

export interface CoreAppState {
  /** Whether the window "main" has the focus. */
  isInFocus: boolean;
  toggleMainWindow(): void;
}

export const useCoreAppState = create<CoreAppState>(() => ({
  isInFocus: true,
  toggleMainWindow: () => {
    toggleMainWindow().catch(logError("Failed to hide"));
  },
}));

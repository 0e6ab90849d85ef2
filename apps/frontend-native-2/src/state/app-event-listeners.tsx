import { onFocusChanged } from "@sundew/desktop-bridge";
import { useEffect } from "react";
import { logError } from "@/logger";
import { useCoreAppState } from "@/state/core-app-state";

/** The window whose focus the page follows. */
export interface ToplevelWindow {
  label: string;
  /** Subscribes to focus changes; resolves to the function that ends the subscription. */
  onFocusChanged(handler: (focused: boolean) => void): Promise<() => void>;
}

/** The page's window: the shell's only window "main", whose focus and blur events the shell sends. */
export const pageWindow: ToplevelWindow = { label: "main", onFocusChanged };

/** Keeps `isInFocus` in step with the window "main"; any other window registers nothing. */
export async function setupToplevelListeners(target: ToplevelWindow = pageWindow): Promise<() => void> {
  if (target.label !== "main") return () => undefined;
  return target.onFocusChanged((focused) => useCoreAppState.setState({ isInFocus: focused }));
}

/** Mounted once by the root frame; renders nothing. */
export function AppEventListeners({ target = pageWindow }: { target?: ToplevelWindow }) {
  useEffect(() => {
    const setup = setupToplevelListeners(target);
    return () => {
      setup.then((unlisten) => unlisten()).catch(logError("Failed to unlisten global events"));
    };
  }, [target]);
  return null;
}

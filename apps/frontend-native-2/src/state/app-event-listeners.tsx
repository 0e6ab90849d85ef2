import { useEffect } from "react";
import { logError } from "@/logger";
import { useCoreAppState } from "@/state/core-app-state";

/** The window whose focus the page follows. */
export interface ToplevelWindow {
  label: string;
  /** Subscribes to focus changes; resolves to the function that ends the subscription. */
  onFocusChanged(handler: (focused: boolean) => void): Promise<() => void>;
}

/**
 * The page's own window: the web view is the only content of the window "main",
 * so its focus and blur events are the window's.
 */
export const pageWindow: ToplevelWindow = {
  label: "main",
  onFocusChanged: async (handler) => {
    const focus = () => handler(true);
    const blur = () => handler(false);
    window.addEventListener("focus", focus);
    window.addEventListener("blur", blur);
    return () => {
      window.removeEventListener("focus", focus);
      window.removeEventListener("blur", blur);
    };
  },
};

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

import { useEffect } from "react";
import { setupOSLevelHotkeys, TOGGLE_VISIBILITY_CHORD } from "@/hotkeys/global-hotkeys";

/** Renders nothing; registers the OS-wide shortcut once the root frame mounts. */
export function AppGlobalHotKeys() {
  useEffect(() => {
    void setupOSLevelHotkeys();
  }, [TOGGLE_VISIBILITY_CHORD]);
  return null;
}

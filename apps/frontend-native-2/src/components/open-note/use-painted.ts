import { startTransition, useEffect, useState } from "react";
import { afterNextPaint } from "./page-slices";

/**
 * False until the page has drawn `frames` frames after the component mounted: what it guards is drawn in a later
 * frame, so that opening a dialog is not one long stretch of rendering and painting.
 */
export function usePainted(frames = 1): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    let live = true;
    void (async () => {
      for (let drawn = 0; drawn < frames; drawn++) await afterNextPaint();
      if (live) startTransition(() => setPainted(true));
    })();
    return () => {
      live = false;
    };
  }, [frames]);
  return painted;
}

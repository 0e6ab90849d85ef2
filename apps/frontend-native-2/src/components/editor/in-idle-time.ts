/** Longest run of one step when the page has no idle callbacks (ms). */
const SLICE_WITHOUT_IDLE_CALLBACKS_MS = 8;

/**
 * Runs `step` when the page is idle, again at the next idle time until it
 * reports that it is done. `step` is told whether it still has time. Returns a
 * function that stops it.
 */
export function inIdleTime(step: (hasTime: () => boolean) => boolean): () => void {
  let stopped = false;
  let cancel = () => {};
  const run = (hasTime: () => boolean) => {
    if (stopped) return;
    const done = step(hasTime);
    if (!done && !stopped) schedule();
  };
  const schedule = () => {
    if (typeof requestIdleCallback === "function") {
      const id = requestIdleCallback((deadline) => run(() => deadline.timeRemaining() > 1));
      cancel = () => cancelIdleCallback(id);
    } else {
      const id = setTimeout(() => {
        const started = performance.now();
        run(() => performance.now() - started < SLICE_WITHOUT_IDLE_CALLBACKS_MS);
      }, 0);
      cancel = () => clearTimeout(id);
    }
  };
  schedule();
  return () => {
    stopped = true;
    cancel();
  };
}

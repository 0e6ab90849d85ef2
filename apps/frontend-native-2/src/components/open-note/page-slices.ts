// Long work in the page split into slices of a few milliseconds, so input, typing and drawing go on between them.

/** Lets the page run its queued tasks (input, rendering) before going on. A message task, not a 4 ms clamped timer. */
export function yieldToPage(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** Resolves once the page has drawn its next frame: a task after the frame's rendering step. */
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => void yieldToPage().then(resolve)));
}

/** How long the page works before it yields. */
export const SLICE_MS = 8;

/**
 * A checkpoint to call between steps of a long loop: it yields (a promise to await) once the current slice has
 * used its budget, and otherwise returns nothing, so the common step costs no await.
 */
export type SliceCheckpoint = () => Promise<void> | undefined;

export function sliceCheckpoint(budgetMs = SLICE_MS, yieldNow: () => Promise<void> = yieldToPage): SliceCheckpoint {
  let sliceStart = performance.now();
  return () => {
    if (performance.now() - sliceStart < budgetMs) return undefined;
    return yieldNow().then(() => {
      sliceStart = performance.now();
    });
  };
}

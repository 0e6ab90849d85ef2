// Marks of the steps of the start-up and of the page's first search on the page's performance timeline
// ("sundew:" and the step), each set once per page: the workspace benchmark reads them to tell where a
// launch's time goes.

const marked = new Set<string>();

/** Marks `step` the first time it is reached on this page; later calls do nothing. */
export function markStart(step: string): void {
  if (marked.has(step)) return;
  marked.add(step);
  performance.mark(`sundew:${step}`);
}

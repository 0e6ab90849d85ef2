/** Starts the updater store: a check now and every 5 minutes. No updater yet: does nothing. */
export function startUpdater(): void {}

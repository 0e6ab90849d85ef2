/**
 * Creates the tray icon and resolves once it exists. Rejects when the system
 * has no tray host; the bootstrap logs that and mounts the UI anyway.
 * No tray yet: resolves at once.
 */
export async function createTray(): Promise<void> {}

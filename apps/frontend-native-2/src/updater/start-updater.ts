import { useUpdateStore } from "@/updater/update-store";

/** Starts the updater store: a check now and every 5 minutes. */
export function startUpdater(): void {
  useUpdateStore.getState().init();
}

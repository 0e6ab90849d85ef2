import { process as shellProcess, updater } from "@sundew/desktop-bridge";
import { create } from "zustand";
import { logger } from "@/logger";

/** Where the update flow stands. */
export type UpdateState =
  | { state: "unknown" }
  | { state: "checking" }
  | { state: "latest" }
  | { state: "downloading" }
  | { state: "installing" }
  | { state: "ready_to_restart" }
  | { state: "error"; error: string };

export const UPDATE_CHECK_INTERVAL_MS = 5 * 60 * 1000;
export const UPDATE_CHECK_TIMEOUT_MS = 5_000;

interface UpdateStore {
  state: UpdateState;
  updateInterval: ReturnType<typeof setInterval> | null;
  init(): void;
  checkUpdate(): void;
  install(): void;
}

const BUSY_STATES: ReadonlySet<UpdateState["state"]> = new Set(["checking", "downloading", "installing"]);

/**
 * The shell bounds the check by the same time-out; this guard also ends a
 * check whose answer never arrives, which would otherwise block every later check.
 */
function withTimeout<T>(work: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`Update check timed out after ${ms} ms`)), ms);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

/** The shell rejects with plain strings; anything else keeps its own message. */
function messageOf(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

export const useUpdateStore = create<UpdateStore>()((set, get) => {
  async function runCheck(): Promise<void> {
    try {
      const update = await withTimeout(updater.check({ timeout: UPDATE_CHECK_TIMEOUT_MS }), UPDATE_CHECK_TIMEOUT_MS);
      if (!update) {
        logger().debug("No update available");
        set({ state: { state: "latest" } });
        return;
      }
      logger().info("Update available, starting download");
      set({ state: { state: "downloading" } });
      await updater.download(update.rid);
      logger().info("Update downloaded, installing");
      set({ state: { state: "installing" } });
      await updater.install(update.rid);
      logger().info("Update installed, ready to restart");
      set({ state: { state: "ready_to_restart" } });
    } catch (failure) {
      const error = messageOf(failure);
      logger().error("Update check failed", { error });
      set({ state: { state: "error", error } });
    }
  }

  return {
    state: { state: "unknown" },
    updateInterval: null,

    init() {
      if (get().updateInterval !== null) return;
      get().checkUpdate();
      set({ updateInterval: setInterval(() => get().checkUpdate(), UPDATE_CHECK_INTERVAL_MS) });
    },

    checkUpdate() {
      const current = get().state.state;
      if (BUSY_STATES.has(current)) {
        logger().debug("Update check skipped - already in progress");
        return;
      }
      // The new version is already installed: checking again would hide the
      // "Update Ready" button and download the same package once more.
      if (current === "ready_to_restart") {
        logger().debug("Update check skipped - ready to restart");
        return;
      }
      logger().info("Starting update check");
      set({ state: { state: "checking" } });
      void runCheck();
    },

    install() {
      if (get().state.state !== "ready_to_restart") {
        logger().warn("Install called but not ready to restart");
        return;
      }
      logger().info("Relaunching application for update");
      shellProcess.relaunch().catch((error: unknown) => logger().error("Failed to relaunch", { error }));
    },
  };
});

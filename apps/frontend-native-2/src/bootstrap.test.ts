import type { LogRecord } from "@logtape/logtape";
import { startLogCapture, stopLogCapture } from "@sundew/utils/testing";
import type { PostHog } from "posthog-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { bootstrap, type BootstrapSteps } from "@/bootstrap";
import type { AppRouter } from "@/router";

const records: LogRecord[] = [];

/** Steps that record their order; `overrides` replace single steps. */
function recordingSteps(calls: string[], overrides: Partial<BootstrapSteps> = {}): BootstrapSteps {
  const router = { id: "router" } as unknown as AppRouter;
  const analytics = { id: "analytics" } as unknown as PostHog;
  return {
    createRouter: () => (calls.push("router"), router),
    startCrashReporting: (r) => {
      expect(r).toBe(router);
      calls.push("crash-reporting");
    },
    startAnalytics: () => (calls.push("analytics"), analytics),
    configureLogging: async () => {
      await Promise.resolve();
      startLogCapture(records);
      calls.push("logging");
    },
    startUpdater: () => void calls.push("updater"),
    createTray: async () => {
      await Promise.resolve();
      calls.push("tray");
    },
    loadLanguageModel: () => (calls.push("model"), new Promise<void>(() => {})),
    printConsoleBanner: () => void calls.push("banner"),
    mount: (root, r, a) => {
      expect(root.id).toBe("root");
      expect(r).toBe(router);
      expect(a).toBe(analytics);
      calls.push("mount");
    },
    ...overrides,
  };
}

function pageWithRoot(): Document {
  const doc = document.implementation.createHTMLDocument("page");
  const root = doc.createElement("div");
  root.id = "root";
  doc.body.append(root);
  return doc;
}

afterEach(() => stopLogCapture());

const ORDER = ["router", "crash-reporting", "analytics", "logging", "updater", "tray", "model", "banner", "mount"];

describe("bootstrap", () => {
  it("runs the steps in order, mounting without waiting for the model", async () => {
    const calls: string[] = [];
    await bootstrap(recordingSteps(calls), pageWithRoot());
    expect(calls).toEqual(ORDER);
  });

  it("logs a failed tray and still mounts the UI", async () => {
    const calls: string[] = [];
    const steps = recordingSteps(calls, { createTray: () => Promise.reject(new Error("no tray host")) });
    await bootstrap(steps, pageWithRoot());
    expect(calls).toContain("mount");
    const failure = records.find((r) => r.message[0] === "Failed to create tray icon");
    expect(failure?.level).toBe("error");
    expect((failure?.properties.error as Error).message).toBe("no tray host");
  });

  it("logs a failed model load without holding the UI", async () => {
    const calls: string[] = [];
    const steps = recordingSteps(calls, { loadLanguageModel: () => Promise.reject(new Error("bad weights")) });
    await bootstrap(steps, pageWithRoot());
    await vi.waitFor(() => expect(records.map((r) => r.message[0])).toContain("Failed to initialize local ml"));
    expect(calls.at(-1)).toBe("mount");
  });

  it("mounts even when logging cannot be configured", async () => {
    const calls: string[] = [];
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const steps = recordingSteps(calls, { configureLogging: () => Promise.reject(new Error("bad config")) });
    await bootstrap(steps, pageWithRoot());
    expect(calls.at(-1)).toBe("mount");
    expect(error).toHaveBeenCalledWith("Failed to configure logging", expect.any(Error));
    error.mockRestore();
  });

  it("stops with 'Root element not found' after the banner when there is no root", async () => {
    const calls: string[] = [];
    const doc = document.implementation.createHTMLDocument("empty");
    await expect(bootstrap(recordingSteps(calls), doc)).rejects.toThrow("Root element not found");
    expect(calls.at(-1)).toBe("banner");
  });
});

import type { PostHog } from "posthog-js";
import { PostHogProvider } from "posthog-js/react";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { RouterProvider } from "@tanstack/react-router";
import { printConsoleBanner } from "@/console-banner";
import { ENVIRONMENT } from "@/env";
import { logError } from "@/logger";
import { loadLanguageModel } from "@/ml/load-language-model";
import { createAppRouter, type AppRouter } from "@/router";
import { startAnalytics } from "@/telemetry/analytics";
import { startCrashReporting } from "@/telemetry/crash-reporting";
import { configureLogging } from "@/telemetry/logging";
import { createTray } from "@/tray/create-tray";
import { startUpdater } from "@/updater/start-updater";
import { markStart } from "@/lib/start-marks";

/** The start-up steps, in the order `bootstrap` runs them. */
export interface BootstrapSteps {
  createRouter(): AppRouter;
  startCrashReporting(router: AppRouter): void;
  startAnalytics(): PostHog;
  configureLogging(): Promise<void>;
  startUpdater(): void;
  createTray(): Promise<void>;
  loadLanguageModel(): Promise<void>;
  printConsoleBanner(): void;
  mount(root: HTMLElement, router: AppRouter, analytics: PostHog): void;
}

function mountApp(root: HTMLElement, router: AppRouter, analytics: PostHog): void {
  createRoot(root).render(
    <StrictMode>
      <PostHogProvider client={analytics}>
        <RouterProvider router={router} />
      </PostHogProvider>
    </StrictMode>,
  );
}

export const defaultBootstrapSteps: BootstrapSteps = {
  createRouter: createAppRouter,
  startCrashReporting,
  startAnalytics,
  configureLogging: () => configureLogging({ environment: ENVIRONMENT }),
  startUpdater,
  createTray,
  loadLanguageModel,
  printConsoleBanner,
  mount: mountApp,
};

/**
 * Runs once per page load: crash reporting, analytics and logging first, then
 * the updater and the tray, the model load in the background, the console
 * banner, and finally the UI in "root".
 */
export async function bootstrap(
  steps: BootstrapSteps = defaultBootstrapSteps,
  doc: Document = document,
): Promise<void> {
  markStart("bootstrap");
  const router = steps.createRouter();
  markStart("router");
  steps.startCrashReporting(router);
  markStart("crash-reporting");
  const analytics = steps.startAnalytics();
  markStart("analytics");
  try {
    await steps.configureLogging();
  } catch (error) {
    // Without logging the splash would stay forever; say so where it can still be seen.
    console.error("Failed to configure logging", error);
  }
  markStart("logging");
  steps.startUpdater();
  markStart("updater");
  try {
    await steps.createTray();
  } catch (error) {
    // No tray host (or a failed tray) must not keep the UI from showing.
    logError("Failed to create tray icon")(error);
  }
  steps.loadLanguageModel().catch(logError("Failed to initialize local ml"));
  steps.printConsoleBanner();
  const root = doc.getElementById("root");
  if (!root) throw new Error("Root element not found");
  markStart("mount");
  steps.mount(root, router, analytics);
}

import * as Sentry from "@sentry/react";
import type { AnyRouter } from "@tanstack/react-router";
import posthog from "posthog-js";
import {
  APP_PACKAGE_NAME,
  APP_VERSION,
  ENVIRONMENT,
  SENTRY_DSN,
  SENTRY_ORGANIZATION,
  SENTRY_PROJECT_ID,
} from "@/env";

/**
 * Starts crash reporting with tracing bound to the router, session replay
 * (text masked, media blocked), profiling and the analytics link. Log records
 * arrive through the crash-report sink, not through console capture.
 */
export function startCrashReporting(router: AnyRouter): void {
  Sentry.init({
    environment: ENVIRONMENT,
    dsn: SENTRY_DSN,
    release: `${APP_PACKAGE_NAME}@${APP_VERSION}`,
    integrations: [
      Sentry.tanstackRouterBrowserTracingIntegration(router),
      Sentry.replayIntegration({ maskAllText: true, blockAllMedia: true }),
      Sentry.browserProfilingIntegration(),
      posthog.sentryIntegration({
        organization: SENTRY_ORGANIZATION,
        projectId: SENTRY_PROJECT_ID,
        severityAllowList: ["error", "warning", "info"],
      }),
    ],
    tracesSampleRate: 1,
    profileSessionSampleRate: 1,
    replaysSessionSampleRate: 0,
    replaysOnErrorSampleRate: 1,
  });
}

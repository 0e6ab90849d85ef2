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
import { whenPageQuiet } from "@/lib/when-page-quiet";

/**
 * When the session replay starts recording: once the page's start is over (its main thread free for half a
 * second), or 10 s after crash reporting started at the latest. Recording from the first render serialises
 * every node the start draws, a few hundred milliseconds of the start's main thread.
 */
const REPLAY_START = { quietMs: 500, tickMs: 50, slackMs: 25, maxWaitMs: 10_000 };

/**
 * The integration as it is, except that its set-up (where it starts recording) waits for `when`; everything
 * else, its name among them, is the integration's own.
 */
export function settingUpWhen<T extends { name: string; afterAllSetup?: (client: Sentry.BrowserClient) => void }>(integration: T, when: () => Promise<void>): T {
  const setUp = integration.afterAllSetup?.bind(integration);
  if (!setUp) return integration;
  const deferred = Object.create(integration) as T;
  deferred.afterAllSetup = (client) => void when().then(() => setUp(client));
  return deferred;
}

/**
 * Starts crash reporting with tracing bound to the router, session replay
 * (text masked, media blocked; recording once the start is over), profiling and the analytics link.
 * Log records arrive through the crash-report sink, not through console capture.
 */
export function startCrashReporting(router: AnyRouter): void {
  const replay = Sentry.replayIntegration({ maskAllText: true, blockAllMedia: true });
  Sentry.init({
    environment: ENVIRONMENT,
    dsn: SENTRY_DSN,
    release: `${APP_PACKAGE_NAME}@${APP_VERSION}`,
    integrations: [
      Sentry.tanstackRouterBrowserTracingIntegration(router),
      settingUpWhen(replay, () => whenPageQuiet(REPLAY_START)),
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

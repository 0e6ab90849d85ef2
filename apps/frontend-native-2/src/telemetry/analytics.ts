import posthog, { type PostHog } from "posthog-js";
import { POSTHOG_API_KEY, POSTHOG_HOST, POSTHOG_UI_HOST } from "@/env";

/** Starts analytics through the web application's proxy path; returns the client. */
export function startAnalytics(): PostHog {
  posthog.init(POSTHOG_API_KEY, {
    api_host: POSTHOG_HOST,
    ui_host: POSTHOG_UI_HOST,
    person_profiles: "always",
    persistence: "localStorage",
  });
  return posthog;
}

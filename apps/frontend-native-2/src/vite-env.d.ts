/// <reference types="vite/client" />

/** Build settings of the chosen environment (config/web.<ENVIRONMENT>.json), folded in by Vite. */
declare const __WEB_CONFIG__: {
  ENVIRONMENT: "dev" | "stg" | "prod";
  JAZZ_HOST: string;
  QUILLON_URL: string;
  WEB_APP_ORIGIN: string;
  PUBLIC_SITE_ORIGIN: string;
  SENTRY_DSN: string;
  SENTRY_ORGANIZATION: string;
  SENTRY_PROJECT_ID: number;
  POSTHOG_API_KEY: string;
  POSTHOG_UI_HOST: string;
  FAVICON_SERVICE_ORIGIN: string;
};

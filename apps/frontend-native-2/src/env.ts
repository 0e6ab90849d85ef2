// Build-time constants: every address of an outside service, from the build settings.
const config = __WEB_CONFIG__;

export const ENVIRONMENT = config.ENVIRONMENT;
export const JAZZ_HOST = config.JAZZ_HOST;
export const POSTHOG_API_KEY = config.POSTHOG_API_KEY;
export const SENTRY_DSN = config.SENTRY_DSN;
export const QUILLON_URL = config.QUILLON_URL;
export const TRPC_URL = `${QUILLON_URL}/trpc`;

const webAppOrigin = config.WEB_APP_ORIGIN;
export const WEB_APP_URL = `${webAppOrigin}/app/ws`;
export const PROFILE_URL = `${webAppOrigin}/app/profile`;
export const POSTHOG_HOST = `${webAppOrigin}/vedo`;
export const POSTHOG_UI_HOST = config.POSTHOG_UI_HOST;

/** Base address of the favicon service that chat source chips ask for page icons. */
export const FAVICON_SERVICE_ORIGIN = config.FAVICON_SERVICE_ORIGIN;

/** The product's home page: where a link without an address leads. */
export const HOME_PAGE_URL = `${config.PUBLIC_SITE_ORIGIN}/`;
export const TOS_URL = `${config.PUBLIC_SITE_ORIGIN}/legal/terms-of-service`;
export const PRIVACY_URL = `${config.PUBLIC_SITE_ORIGIN}/legal/privacy-policy`;

/** Organisation and project of crash reporting, for the analytics integration. */
export const SENTRY_ORGANIZATION = config.SENTRY_ORGANIZATION;
export const SENTRY_PROJECT_ID = config.SENTRY_PROJECT_ID;

/** Package name and version of the application, as releases and logs name it. */
export const APP_PACKAGE_NAME = "@sundew/frontend-native-2";
export const APP_VERSION = "0.4.78";

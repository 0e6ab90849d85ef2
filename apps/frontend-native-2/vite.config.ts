import { existsSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { fileURLToPath, URL } from "node:url";
import babel from "@rolldown/plugin-babel";
import tailwindcss from "@tailwindcss/vite";
import { tanstackRouter } from "@tanstack/router-plugin/vite";
import react, { reactCompilerPreset } from "@vitejs/plugin-react";
import { languageModelPlugin } from "@sundew/detect-programming-language/vite-plugin";
import { contentSecurityPolicyFile } from "./content-security-policy.ts";
import { defineConfig } from "vitest/config";
import { preloadChunkOf } from "./preload-chunk.ts";

const ENVIRONMENTS = ["dev", "stg", "prod"] as const;
const TEXT_SETTINGS = [
  "JAZZ_HOST",
  "QUILLON_URL",
  "WEB_APP_ORIGIN",
  "NOTES_WEB_ORIGIN",
  "PUBLIC_SITE_ORIGIN",
  "SENTRY_DSN",
  "SENTRY_ORGANIZATION",
  "POSTHOG_API_KEY",
  "POSTHOG_UI_HOST",
] as const;

/**
 * The build settings of one environment, from config/web.<environment>.json, or from the file that the build
 * variable WEB_CONFIG_FILE names (a test build of another environment that points at the local services).
 */
function loadWebConfig(environment: string, settingsFile?: string): Record<string, unknown> {
  if (!(ENVIRONMENTS as readonly string[]).includes(environment)) {
    throw new Error(`ENVIRONMENT must be one of ${ENVIRONMENTS.join(", ")}, not "${environment}"`);
  }
  const file = settingsFile ? resolve(settingsFile) : fileURLToPath(new URL(`../../config/web.${environment}.json`, import.meta.url));
  const config = JSON.parse(readFileSync(file, "utf8")) as Record<string, unknown>;
  const missing = TEXT_SETTINGS.filter((key) => typeof config[key] !== "string" || config[key] === "");
  if (missing.length > 0) throw new Error(`${file} lacks the settings ${missing.join(", ")}`);
  if (config.ENVIRONMENT !== environment) throw new Error(`${file} is not for "${environment}"`);
  if (!Number.isInteger(config.SENTRY_PROJECT_ID)) throw new Error(`${file}: SENTRY_PROJECT_ID must be a number`);
  const { $comment: _comment, ...settings } = config;
  return settings;
}

const webConfig = loadWebConfig(process.env.ENVIRONMENT ?? "dev", process.env.WEB_CONFIG_FILE || undefined);

// File-based routes: once src/routes exists the plugin generates src/routeTree.gen.ts
// and splits each route's component into its own chunk.
const routesDirectory = fileURLToPath(new URL("./src/routes", import.meta.url));
const generatedRouteTree = fileURLToPath(new URL("./src/routeTree.gen.ts", import.meta.url));
const routerPlugins = existsSync(routesDirectory)
  ? [tanstackRouter({ target: "react", autoCodeSplitting: true, routesDirectory, generatedRouteTree })]
  : [];

// The built files are embedded into the shell and served from app://localhost/.
export default defineConfig({
  plugins: [
    languageModelPlugin(),
    ...routerPlugins,
    react(),
    babel({ presets: [reactCompilerPreset()] }),
    tailwindcss(),
    // The code boxes' highlighter core (highlight.js behind lowlight), which the code boxes load on demand.
    preloadChunkOf("lowlight/lib/core.js"),
    contentSecurityPolicyFile(webConfig),
  ],
  resolve: {
    alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) },
  },
  define: {
    "process.env.NODE_ENV": JSON.stringify(process.env.NODE_ENV ?? "production"),
    __WEB_CONFIG__: JSON.stringify(webConfig),
    // The origin of object identifiers, read by the shared model; the back end reads the same setting.
    "import.meta.env.NOTES_WEB_ORIGIN": JSON.stringify(webConfig.NOTES_WEB_ORIGIN),
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: true,
    target: "es2022",
  },
  test: {
    name: "frontend",
    environment: "happy-dom",
    globals: true,
    setupFiles: ["src/test-support/async-wait-setup.ts"],
  },
});

import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, test } from "vitest";
import { contentSecurityPolicy, serviceOrigins } from "./content-security-policy.ts";

const settingsOf = (environment: string) =>
  JSON.parse(readFileSync(join(import.meta.dirname, `../../config/web.${environment}.json`), "utf8")) as Record<string, unknown>;

describe("the start page's content security policy", () => {
  test("connections reach the configured services by origin, without the addresses' keys or paths", () => {
    const origins = serviceOrigins({
      JAZZ_HOST: "wss://sync.example/?key=secret@x",
      QUILLON_URL: "https://api.example/base",
      SENTRY_DSN: "https://0123abcd@crash.example:8443/1",
      SAME_AGAIN: "https://api.example/other",
      SENTRY_PROJECT_ID: 1,
      SENTRY_ORGANIZATION: "org-name",
      POSTHOG_API_KEY: "phc_123",
      NOT_A_SERVICE: "javascript:alert(1)",
      A_FILE: "file:///etc/passwd",
    });
    expect(origins).toEqual(["wss://sync.example", "https://api.example", "https://crash.example:8443"]);
  });

  test.each(["dev", "stg", "prod"])("the %s build allows its own scripts and services only", (environment) => {
    const settings = settingsOf(environment);
    const policy = contentSecurityPolicy(settings);
    const directives = new Map(policy.split("; ").map((d) => [d.split(" ")[0], d.split(" ").slice(1)] as const));
    expect(directives.get("script-src")).toEqual(["'self'", "'wasm-unsafe-eval'"]);
    expect(directives.get("object-src")).toEqual(["'none'"]);
    expect(directives.get("base-uri")).toEqual(["'none'"]);
    expect(directives.get("form-action")).toEqual(["'none'"]);
    expect(directives.get("worker-src")).toEqual(["'self'", "blob:"]);
    const connect = directives.get("connect-src") ?? [];
    expect(connect.slice(0, 3)).toEqual(["'self'", "data:", "blob:"]);
    expect(connect.slice(3).every((source) => /^(https?|wss?):\/\/[^/@]+$/.test(source))).toBe(true);
    for (const key of ["JAZZ_HOST", "QUILLON_URL", "WEB_APP_ORIGIN", "SENTRY_DSN"]) {
      expect(connect).toContain(new URL(String(settings[key])).origin);
    }
    expect(policy).not.toContain("unsafe-inline");
    expect(policy).not.toContain("'unsafe-eval'");
    expect(policy).not.toMatch(/[\s]\*|key=|@/);
  });
});

import { describe, expect, it } from "vitest";
import * as env from "@/env";

describe("env (dev build)", () => {
  it("points every address at the local services", () => {
    expect(env).toMatchObject({
      ENVIRONMENT: "dev",
      QUILLON_URL: "http://127.0.0.1:4202",
      TRPC_URL: "http://127.0.0.1:4202/trpc",
      WEB_APP_URL: "http://127.0.0.1:4205/app/ws",
      PROFILE_URL: "http://127.0.0.1:4205/app/profile",
      POSTHOG_HOST: "http://127.0.0.1:4205/vedo",
    });
    expect(new URL(env.JAZZ_HOST).protocol).toBe("ws:");
    expect(new URL(env.JAZZ_HOST).host).toBe("127.0.0.1:4200");
    expect(new URL(env.JAZZ_HOST).searchParams.get("key")).toBeTruthy();
    expect(env.TOS_URL.endsWith("/legal/terms-of-service")).toBe(true);
    expect(env.PRIVACY_URL.endsWith("/legal/privacy-policy")).toBe(true);
  });

  it("has a crash-report address with a 32-hex public key and an analytics key of the vendor's form", () => {
    expect(env.SENTRY_DSN).toMatch(/^http:\/\/[0-9a-f]{32}@127\.0\.0\.1:4204\/1$/);
    expect(env.POSTHOG_API_KEY).toMatch(/^phc_[A-Za-z0-9]{43}$/);
  });
});

import { describe, expect, it } from "vitest";
import { existsSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { NOTES_WEB_ORIGIN, parseSdObjectId } from "@sundew/shared-model";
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

  it("forms object identifiers under the web configuration's origin, which the back end reads too", () => {
    // Run from the repository or from the app's folder.
    const file = [resolve("config/web.dev.json"), resolve("../../config/web.dev.json")].find((f) => existsSync(f))!;
    const settings = JSON.parse(readFileSync(file, "utf8")) as { NOTES_WEB_ORIGIN: string };
    expect(settings.NOTES_WEB_ORIGIN).not.toBe("https://app.sundew.invalid");
    expect(NOTES_WEB_ORIGIN).toBe(settings.NOTES_WEB_ORIGIN);
    expect(parseSdObjectId(`${settings.NOTES_WEB_ORIGIN}/ws/co_zW/notes/co_zN`)?.objectId).toBe("co_zN");
  });
});

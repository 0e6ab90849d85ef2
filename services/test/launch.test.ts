import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { portsFromEnv, DEFAULT_PORTS } from "../src/config.ts";
import { startServices } from "../src/launch.ts";
import { testSecrets } from "./support/secrets.ts";

describe("launcher", () => {
  it("starts every service on loopback, reports where, and stops them all", async () => {
    const dir = mkdtempSync(join(tmpdir(), "launch-"));
    const lines: string[] = [];
    const ports = Object.fromEntries(Object.keys(DEFAULT_PORTS).map((k) => [k, 0]));
    const services = await startServices({ dataDir: dir, ports, secretsDir: testSecrets().dir, syncInMemory: true, log: (l) => lines.push(l) });
    try {
      const health = [
        `http://127.0.0.1:${services.ports.sync}/health`,
        `${services.urls.auth}/health`,
        `${services.urls.backend}/health`,
        `https://127.0.0.1:${services.ports.updates}/health`,
        `http://127.0.0.1:${services.ports.crashReports}/health`,
        `${services.urls.webApp}/health`,
        `${services.urls.favicons}/health`,
      ];
      for (const url of health) expect((await fetch(url)).status, url).toBe(200);
      expect(new Set(Object.values(services.ports)).size).toBe(7);
      expect(lines.join("\n")).toContain(services.urls.jazzHost);
      expect(services.publishableKey).toBe(`pk_test_${Buffer.from(`127.0.0.1:${services.ports.auth}$`).toString("base64")}`);

      // Codes are printed as they arrive.
      await fetch(`${services.urls.auth}/v1/client/sign_ups`, { method: "POST", body: new URLSearchParams({ email_address: "printed@example.com", strategy: "email_code" }) });
      expect(lines.some((l) => /^mailbox: printed@example.com code \d{6}$/.test(l))).toBe(true);
    } finally {
      await services.stop();
      rmSync(dir, { recursive: true, force: true });
    }
    await expect(fetch(`${services.urls.backend}/health`)).rejects.toThrow();
    await expect(fetch(`${services.urls.auth}/health`)).rejects.toThrow();
  });

  it.each([
    [{}, DEFAULT_PORTS.auth, null],
    [{ SUNDEW_AUTH_PORT: "5201" }, 5201, null],
    [{ SUNDEW_AUTH_PORT: "nope" }, 0, /SUNDEW_AUTH_PORT must be a port number/],
    [{ SUNDEW_AUTH_PORT: "70000" }, 0, /SUNDEW_AUTH_PORT/],
  ])("reads ports from the environment: %o", (env, port, error) => {
    if (error) expect(() => portsFromEnv(env)).toThrow(error);
    else expect(portsFromEnv(env).auth).toBe(port);
  });
});

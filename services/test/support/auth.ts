import { startAuthServer, type AuthServer, type AuthServerOptions } from "../../src/auth/server.ts";
import { testSecrets } from "./secrets.ts";

/** Starts the authentication stand-in on a free port with the test secrets. */
export function startTestAuth(overrides: Partial<AuthServerOptions> = {}): Promise<AuthServer> {
  const s = testSecrets();
  return startAuthServer({
    port: 0,
    dataDir: null,
    tls: { cert: s.serverCertPem, key: s.serverKeyPem },
    sessionPrivateKeyPem: s.sessionPrivateKeyPem,
    sessionPublicKeyPem: s.sessionPublicKeyPem,
    secretKey: s.authSecretKey,
    ...overrides,
  });
}

/** The newest code the development mailbox holds for an address. */
export function latestCode(auth: AuthServer, email: string): string {
  const messages = auth.mailbox.list(email);
  if (messages.length === 0) throw new Error(`no mail for ${email}`);
  return messages[messages.length - 1].code;
}

/** A six-digit code that differs from the given one. */
export function wrongCode(code: string): string {
  return String((Number(code) + 1) % 1_000_000).padStart(6, "0");
}

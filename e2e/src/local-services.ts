// The local services started in-process on their fixed ports with a fresh data folder, for a suite that
// runs without the runner's shared services.
import path from "node:path";

/** Starts sync (in memory), auth and back end; resolves to the function that stops them. */
export async function startLocalServices(dataDir: string): Promise<() => Promise<void>> {
  const { loadDevSecrets, trustDevCa } = await import("../../services/src/secrets.ts");
  const { startSyncServer } = await import("../../services/src/sync-server.ts");
  const { startAuthServer } = await import("../../services/src/auth/server.ts");
  const { startBackend } = await import("../../services/src/backend/server.ts");
  const secrets = loadDevSecrets();
  // The back end calls the authentication stand-in over HTTPS with the development certificate.
  trustDevCa(secrets);
  const sync = await startSyncServer({ port: 4200, dbPath: ":memory:" });
  const auth = await startAuthServer({
    port: 4201,
    dataDir: path.join(dataDir, "auth"),
    tls: { cert: secrets.serverCertPem, key: secrets.serverKeyPem },
    sessionPrivateKeyPem: secrets.sessionPrivateKeyPem,
    sessionPublicKeyPem: secrets.sessionPublicKeyPem,
    secretKey: secrets.authSecretKey,
  });
  const backend = await startBackend({
    port: 4202,
    authUrl: auth.url,
    secretKey: secrets.authSecretKey,
    jwtKey: secrets.sessionPublicKeyPem,
    syncUrl: sync.url,
    dataDir: null,
  });
  return async () => {
    await backend.stop();
    await auth.stop();
    await sync.stop();
  };
}

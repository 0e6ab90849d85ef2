import { createHash, createPublicKey, verify } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { minisignKey, minisignSign } from "../src/minisign.ts";
import { LINUX_TARGET, startUpdatesServer, type UpdatesServer } from "../src/updates.ts";
import { testSecrets } from "./support/secrets.ts";

/** Checks a minisign signature file (prehashed form) against a minisign public key file, as the shell does. */
function minisignVerifies(publicKeyFile: string, signatureFile: string, data: Buffer): boolean {
  const pub = Buffer.from(publicKeyFile.split("\n")[1], "base64");
  const [, sigLine, trusted, globalLine] = signatureFile.split("\n");
  const sig = Buffer.from(sigLine, "base64");
  if (sig.subarray(0, 2).toString() !== "ED" || !sig.subarray(2, 10).equals(pub.subarray(2, 10))) return false;
  const key = createPublicKey({ key: Buffer.concat([Buffer.from("302a300506032b6570032100", "hex"), pub.subarray(10)]), format: "der", type: "spki" });
  const digest = createHash("blake2b512").update(data).digest();
  const comment = trusted.replace(/^trusted comment: /, "");
  return (
    verify(null, digest, key, sig.subarray(10)) &&
    verify(null, Buffer.concat([sig.subarray(10), Buffer.from(comment)]), key, Buffer.from(globalLine, "base64"))
  );
}

describe("update endpoint", () => {
  let dir: string;
  let updates: UpdatesServer;
  beforeAll(async () => {
    const s = testSecrets();
    dir = mkdtempSync(join(tmpdir(), "updates-"));
    updates = await startUpdatesServer({
      port: 0,
      dataDir: dir,
      tls: { cert: s.serverCertPem, key: s.serverKeyPem },
      minisignPrivateKeyPem: s.minisignPrivateKeyPem,
      minisignPublicKey: s.minisignPublicKey,
      releaseSecret: s.authSecretKey,
    });
  });
  afterAll(async () => {
    await updates.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it("answers 204 while nothing is published", async () => {
    expect((await fetch(`${updates.url}/api/update`)).status).toBe(204);
  });

  it("offers a published package with a minisign signature of its bytes", async () => {
    const pkg = Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 37) % 256));
    updates.publish("0.4.79", pkg, "fixes");
    const manifest = (await (await fetch(`${updates.url}/api/update`, { headers: { accept: "application/json", "user-agent": "sundew-notes/0.4.78 updater" } })).json()) as any;
    expect(manifest.version).toBe("0.4.79");
    const entry = manifest.platforms[LINUX_TARGET];
    const downloaded = Buffer.from(await (await fetch(entry.url)).arrayBuffer());
    expect(downloaded.equals(pkg)).toBe(true);
    const signatureFile = Buffer.from(entry.signature, "base64").toString();
    const s = testSecrets();
    expect(minisignVerifies(s.minisignPublicKey, signatureFile, downloaded)).toBe(true);
    const altered = Buffer.from(downloaded);
    altered[100] ^= 1;
    expect(minisignVerifies(s.minisignPublicKey, signatureFile, altered)).toBe(false);

    // Each check and download is recorded with the updater's user agent, which names its version.
    const records = readFileSync(join(dir, "updates", "requests.jsonl"), "utf8").trim().split("\n").map((line) => JSON.parse(line));
    expect(records.slice(-2).map((r: { path: string }) => r.path)).toEqual(["/api/update", new URL(entry.url).pathname]);
    expect(records.at(-2).userAgent).toBe("sundew-notes/0.4.78 updater");

    updates.withdraw();
    expect((await fetch(`${updates.url}/api/update`)).status).toBe(204);
  });

  it("publishes and withdraws through the development release endpoint, for the secret's holder only", async () => {
    const pkg = Buffer.from("a package");
    const as = (token?: string): Record<string, string> => (token === undefined ? {} : { authorization: `Bearer ${token}` });
    const secret = testSecrets().authSecretKey;
    for (const token of [undefined, "", "sk_test_wrong", `${secret}x`]) {
      const refused = await fetch(`${updates.url}/dev/release?version=0.5.0`, { method: "POST", body: pkg, headers: as(token) });
      expect(refused.status, String(token)).toBe(401);
      expect((await fetch(`${updates.url}/dev/release`, { method: "DELETE", headers: as(token) })).status).toBe(401);
    }
    expect((await fetch(`${updates.url}/api/update`)).status).toBe(204);

    const published = await fetch(`${updates.url}/dev/release?version=0.5.0`, { method: "POST", body: pkg, headers: as(secret) });
    expect(published.status).toBe(200);
    expect(((await (await fetch(`${updates.url}/api/update`)).json()) as any).version).toBe("0.5.0");
    const notSemantic = await fetch(`${updates.url}/dev/release?version=latest`, { method: "POST", body: pkg, headers: as(secret) });
    expect(notSemantic.status).toBe(400);
    expect((await fetch(`${updates.url}/dev/release`, { method: "DELETE", headers: as(secret) })).status).toBe(204);
    expect((await fetch(`${updates.url}/api/update`)).status).toBe(204);
  });

  it("refuses a version that is not semantic", () => {
    expect(() => updates.publish("next", Buffer.from("x"))).toThrow(/semantic/);
  });

  it("signs a package exactly as it signs the shell's update-package fixture", async () => {
    // The shell's unit tests verify that fixture; Ed25519 is deterministic, so any change to the format
    // signed here shows as a difference.
    const folder = join(import.meta.dirname, "../../apps/frontend-native-2/shell/tests/fixtures/update-package");
    const read = (name: string) => readFileSync(join(folder, name));
    const key = minisignKey(read("signer.key.pem").toString(), read("minisign.pub").toString());
    const signatureFile = Buffer.from(read("signature.b64").toString().trim(), "base64").toString();
    const comment = /^trusted comment: (.*)$/m.exec(signatureFile)?.[1] ?? "";
    expect(comment).toMatch(/^timestamp:\d+\tfile:sundew-notes-0\.4\.79-linux-x86_64\.tar\.gz$/);
    expect(minisignSign(key, read("package.tar.gz"), comment)).toBe(signatureFile);

    // What the manifest carries is base64 of that same signature file.
    const pkg = read("package.tar.gz");
    const release = updates.publish("0.4.79", pkg);
    const manifest = (await (await fetch(`${updates.url}/api/update`)).json()) as any;
    const published = Buffer.from(manifest.platforms[LINUX_TARGET].signature, "base64").toString();
    expect(manifest.platforms[LINUX_TARGET].signature).toBe(release.signature);
    const publishedComment = /^trusted comment: (.*)$/m.exec(published)?.[1] ?? "";
    expect(publishedComment).toContain(`file:${release.file}`);
    const s = testSecrets();
    expect(published).toBe(minisignSign(minisignKey(s.minisignPrivateKeyPem, s.minisignPublicKey), pkg, publishedComment));
    updates.withdraw();
  });
});

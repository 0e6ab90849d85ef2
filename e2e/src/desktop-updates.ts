// The update stand-in for a suite, and programs that can be updated: a private copy of the built program marked
// as an older version (an update replaces the executable it runs from), and the built program as the package.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { shellBinary } from "./config.ts";

/** The version the built program reports (the shell's package version). */
export const builtVersion = "0.4.78";
/** The fixed port of the update endpoint that the "dev" build checks. */
export const updatesPort = 4203;

export interface UpdatesService {
  dataDir: string;
  publish(version: string, pkg: Buffer): void;
  /** Offers `pkg` under `version` with the signature of other bytes, as a tampered download would look. */
  publishWithWrongSignature(version: string, pkg: Buffer): void;
  withdraw(): void;
  /** The checks and package downloads so far: path and the updater's user agent (it names the version). */
  requests(): { path: string; userAgent: string }[];
  stop(): Promise<void>;
}

/** Every program running on this machine checks the same endpoint: nothing newer than the build may be offered. */
function notNewerThanTheBuild(version: string): void {
  const parts = (v: string) => v.split(".").map(Number);
  const [a, b] = [parts(version), parts(builtVersion)];
  const newer = a[0] !== b[0] ? a[0] > b[0] : a[1] !== b[1] ? a[1] > b[1] : a[2] > b[2];
  if (newer) throw new Error(`${version} is newer than the built program (${builtVersion}); other programs would install it`);
}

/** Starts the update stand-in on its fixed port, waiting (up to ten minutes) while another suite holds it. */
export async function startUpdatesService(): Promise<UpdatesService> {
  const { loadDevSecrets } = await import("../../services/src/secrets.ts");
  const { startUpdatesServer } = await import("../../services/src/updates.ts");
  const secrets = loadDevSecrets();
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-e2e-updates-"));
  const deadline = Date.now() + 600_000;
  for (;;) {
    try {
      const server = await startUpdatesServer({
        port: updatesPort,
        dataDir,
        tls: { cert: secrets.serverCertPem, key: secrets.serverKeyPem },
        minisignPrivateKeyPem: secrets.minisignPrivateKeyPem,
        minisignPublicKey: secrets.minisignPublicKey,
      });
      const folder = path.join(dataDir, "updates");
      return {
        dataDir,
        publish(version, pkg) {
          notNewerThanTheBuild(version);
          server.publish(version, pkg);
        },
        publishWithWrongSignature(version, pkg) {
          notNewerThanTheBuild(version);
          const other = server.publish(version, Buffer.concat([pkg, Buffer.from("tampered")]));
          const release = server.publish(version, pkg);
          // The stand-in reads its release file on every request: keep the package, swap in the other signature.
          fs.writeFileSync(path.join(folder, "release.json"), JSON.stringify({ ...release, signature: other.signature }));
        },
        withdraw: () => server.withdraw(),
        requests() {
          const file = path.join(folder, "requests.jsonl");
          if (!fs.existsSync(file)) return [];
          return fs
            .readFileSync(file, "utf8")
            .split("\n")
            .filter(Boolean)
            .map((line) => JSON.parse(line) as { path: string; userAgent: string });
        },
        async stop() {
          await server.stop();
          fs.rmSync(dataDir, { recursive: true, force: true });
        },
      };
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== "EADDRINUSE" || Date.now() > deadline) {
        fs.rmSync(dataDir, { recursive: true, force: true });
        throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 1_000));
    }
  }
}

/**
 * A copy of the built program in a folder of its own, as an installation that an update may replace, marked as
 * an older version. Older, so that the stand-in's offers are never newer than the built program: every other
 * program on this machine checks the same fixed endpoint and must not update its build from a suite's offer.
 */
export class InstalledProgram {
  readonly folder = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-e2e-installed-"));
  readonly executable = path.join(this.folder, "sundew-notes");

  constructor(readonly version: string) {
    fs.writeFileSync(this.executable, withVersion(fs.readFileSync(shellBinary), version), { mode: 0o755 });
  }

  /** SHA-256 of the executable now at the installed path. */
  digest(): string {
    return sha256(fs.readFileSync(this.executable));
  }

  /** What lies in the installation folder (an update leaves no temporary files behind). */
  entries(): string[] {
    return fs.readdirSync(this.folder).sort();
  }

  remove(): void {
    fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

export function sha256(bytes: Buffer): string {
  return createHash("sha256").update(bytes).digest("hex");
}

/** The program's bytes with its package version patched in place (same length). */
function withVersion(program: Buffer, version: string): Buffer {
  if (version.length !== builtVersion.length) throw new Error(`${version} must be as long as ${builtVersion}`);
  const marker = Buffer.from(`${builtVersion}\0`);
  const at = program.indexOf(marker);
  if (at < 0 || program.indexOf(marker, at + 1) >= 0) {
    throw new Error(`expected the version ${builtVersion} exactly once in ${shellBinary}`);
  }
  const patched = Buffer.from(program);
  patched.write(version, at, "latin1");
  return patched;
}

/** The built program packed as an update package (a gzip tarball holding the executable), and its bytes. */
export function builtProgramPackage(): { pkg: Buffer; executable: Buffer } {
  const executable = fs.readFileSync(shellBinary);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-e2e-package-"));
  try {
    fs.writeFileSync(path.join(dir, "sundew-notes"), executable, { mode: 0o755 });
    const pkg = execFileSync("tar", ["-C", dir, "-czf", "-", "sundew-notes"], { maxBuffer: 512 << 20 });
    return { pkg, executable };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

/** The file a process runs, as the kernel names it (" (deleted)" once the file was replaced). */
export function runningExecutable(pid: number): string {
  return fs.readlinkSync(`/proc/${pid}/exe`);
}

/** SHA-256 of the executable a process runs (the file it was started from, even once replaced). */
export function runningDigest(pid: number): string {
  return sha256(fs.readFileSync(`/proc/${pid}/exe`));
}

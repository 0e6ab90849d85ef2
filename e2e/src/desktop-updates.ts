// The update stand-in for a suite, and programs that can be updated: a private copy of the built program
// (an update replaces the executable it runs from) and packages of a "newer" one.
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
        publish: (version, pkg) => void server.publish(version, pkg),
        publishWithWrongSignature(version, pkg) {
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

/** A copy of the built program in a folder of its own, as an installation that an update may replace. */
export class InstalledProgram {
  readonly folder = fs.mkdtempSync(path.join(os.tmpdir(), "sundew-e2e-installed-"));
  readonly executable = path.join(this.folder, "sundew-notes");

  constructor() {
    fs.copyFileSync(shellBinary, this.executable);
    fs.chmodSync(this.executable, 0o755);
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

/**
 * The built program marked as `version` (its package version patched in place, same length), packed as an
 * update package: a gzip tarball holding the executable. Returns the package and the executable's bytes.
 */
export function newerProgramPackage(version: string): { pkg: Buffer; executable: Buffer } {
  if (version.length !== builtVersion.length) throw new Error(`${version} must be as long as ${builtVersion}`);
  const built = fs.readFileSync(shellBinary);
  const marker = Buffer.from(`${builtVersion}\0`);
  const at = built.indexOf(marker);
  if (at < 0 || built.indexOf(marker, at + 1) >= 0) {
    throw new Error(`expected the version ${builtVersion} exactly once in ${shellBinary}`);
  }
  const executable = Buffer.from(built);
  executable.write(version, at, "latin1");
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

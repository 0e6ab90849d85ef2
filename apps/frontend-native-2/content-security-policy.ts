import type { Plugin } from "vite";

/** The file of the built web UI that carries the policy to the shell's build (not one of the web files it serves). */
export const POLICY_FILE = ".content-security-policy";

/** The origins of every service address among the build settings (http, https, ws and wss), each once. */
export function serviceOrigins(settings: Record<string, unknown>): string[] {
  const origins = new Set<string>();
  for (const value of Object.values(settings)) {
    if (typeof value !== "string") continue;
    let url: URL;
    try {
      url = new URL(value);
    } catch {
      continue;
    }
    if (!["http:", "https:", "ws:", "wss:"].includes(url.protocol)) continue;
    // The origin only: no user name or key of the address (a crash-report address carries one).
    origins.add(`${url.protocol}//${url.host}`);
  }
  return [...origins];
}

/**
 * The policy of the application's pages: scripts only from the bundle (and the WebAssembly its code-highlighting
 * engine compiles), no plug-in objects, no base or form targets, workers from the bundle or from blobs the libraries
 * make, and connections only to the application itself, the configured services and in-memory data.
 */
export function contentSecurityPolicy(settings: Record<string, unknown>): string {
  return [
    "script-src 'self' 'wasm-unsafe-eval'",
    "object-src 'none'",
    "base-uri 'none'",
    "form-action 'none'",
    "worker-src 'self' blob:",
    // data: and blob: reach no network: the sync engine's WebAssembly is fetched from a data: address.
    ["connect-src 'self' data: blob:", ...serviceOrigins(settings)].join(" "),
  ].join("; ");
}

/** Writes the policy beside the built files, where the shell's build reads it. */
export function contentSecurityPolicyFile(settings: Record<string, unknown>): Plugin {
  return {
    name: "sundew-content-security-policy",
    apply: "build",
    generateBundle() {
      this.emitFile({ type: "asset", fileName: POLICY_FILE, source: `${contentSecurityPolicy(settings)}\n` });
    },
  };
}

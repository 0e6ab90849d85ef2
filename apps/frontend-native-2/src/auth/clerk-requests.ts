import type { ShellInvoke } from "@/auth/shell-fetch";

/** The part of a Frontend API request that the before-request hook may change. */
export interface ClerkRequestInit {
  url?: URL;
  headers?: Headers | HeadersInit;
  credentials?: RequestCredentials;
}

/** The client authorization value, kept by the shell's authentication plug-in in "clerk-store". */
export interface ClientAuthorizationStore {
  get(): Promise<string | null>;
  set(value: string): Promise<void>;
}

export function shellClientAuthorizationStore(invoke: ShellInvoke): ClientAuthorizationStore {
  return {
    get: async () => {
      const value = await invoke<string | null>("plugin:clerk|get_client_authorization_header");
      return typeof value === "string" && value !== "" ? value : null;
    },
    set: async (value) => {
      await invoke("plugin:clerk|set_client_authorization_header", { header: value });
    },
  };
}

/**
 * Before each Frontend API request: no cookies, the native marker `_is_native=1`,
 * and the stored client authorization value (none before the first response).
 */
export function beforeClerkRequest(store: ClientAuthorizationStore) {
  return async (request: ClerkRequestInit): Promise<void> => {
    request.credentials = "omit";
    if (request.url && !request.url.searchParams.has("_is_native")) request.url.searchParams.append("_is_native", "1");
    const headers = request.headers instanceof Headers ? request.headers : new Headers(request.headers);
    request.headers = headers;
    const value = await store.get();
    if (value) headers.set("authorization", value);
  };
}

/** After each Frontend API response: keep the client authorization value it returns, if any. */
export function afterClerkResponse(store: ClientAuthorizationStore) {
  return async (_request: unknown, response?: { headers: Headers }): Promise<void> => {
    const value = response?.headers.get("authorization");
    if (value) await store.set(value);
  };
}

/** The Frontend API host named by a publishable key ("pk_test_" or "pk_live_" + base64 of host + "$"). */
export function frontendApiFromPublishableKey(key: string): string {
  const match = /^pk_(test|live)_(.+)$/.exec(key);
  if (!match) throw new Error("Invalid publishable key");
  let decoded: string;
  try {
    decoded = atob(match[2]);
  } catch {
    throw new Error("Invalid publishable key");
  }
  if (!decoded.endsWith("$") || !decoded.slice(0, -1).includes(".")) throw new Error("Invalid publishable key");
  return decoded.slice(0, -1);
}

import { describe, expect, it } from "vitest";
import {
  afterClerkResponse,
  beforeClerkRequest,
  frontendApiFromPublishableKey,
  type ClientAuthorizationStore,
} from "@/auth/clerk-requests";

function memoryStore(initial: string | null = null): ClientAuthorizationStore & { value: string | null } {
  const store = {
    value: initial,
    get: async () => store.value,
    set: async (value: string) => {
      store.value = value;
    },
  };
  return store;
}

describe("Frontend API requests", () => {
  it.each([
    ["before the first response", null, null],
    ["with a stored client value", "client-jwt", "client-jwt"],
  ])("%s: no cookies, the native marker, authorization %j", async (_case, stored, header) => {
    const request = { url: new URL("https://h/v1/client?__clerk_api_version=2025-04-10"), headers: new Headers(), credentials: "include" as RequestCredentials };
    await beforeClerkRequest(memoryStore(stored))(request);
    expect(request.credentials).toBe("omit");
    expect(request.url.searchParams.get("_is_native")).toBe("1");
    expect(request.url.searchParams.get("__clerk_api_version")).toBe("2025-04-10");
    expect(request.headers.get("authorization")).toBe(header);
  });

  it("adds the native marker once", async () => {
    const request = { url: new URL("https://h/v1/client?_is_native=1"), headers: new Headers() };
    await beforeClerkRequest(memoryStore())(request);
    expect(request.url.searchParams.getAll("_is_native")).toEqual(["1"]);
  });

  it.each([
    ["keeps a returned client value", "new-jwt", "new-jwt"],
    ["keeps the old value when a response returns none", null, "old-jwt"],
  ])("%s", async (_case, returned, kept) => {
    const store = memoryStore("old-jwt");
    const headers = new Headers(returned ? { Authorization: returned } : {});
    await afterClerkResponse(store)({}, { headers });
    expect(store.value).toBe(kept);
  });
});

describe("frontendApiFromPublishableKey", () => {
  it.each([
    ["pk_test_" + btoa("127.0.0.1:4201$"), "127.0.0.1:4201"],
    ["pk_live_" + btoa("clerk.example.com$"), "clerk.example.com"],
  ])("%s names %s", (key, host) => {
    expect(frontendApiFromPublishableKey(key)).toBe(host);
  });

  it.each([
    ["no prefix", btoa("127.0.0.1:4201$")],
    ["no trailing $", "pk_test_" + btoa("127.0.0.1:4201")],
    ["a host without a dot", "pk_test_" + btoa("localhost$")],
    ["not base64", "pk_test_%%%"],
    ["empty", ""],
  ])("refuses a key with %s", (_case, key) => {
    expect(() => frontendApiFromPublishableKey(key)).toThrow("Invalid publishable key");
  });
});

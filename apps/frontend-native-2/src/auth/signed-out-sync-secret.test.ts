import { AuthSecretStorage } from "jazz-tools";
import { beforeEach, describe, expect, it } from "vitest";
import { forgetSignedOutSyncSecret } from "./signed-out-sync-secret";

const key = new AuthSecretStorage().getStorageKey();
const secret = JSON.stringify({ accountID: "co_zEarlier", accountSecret: "sealerSecret_z/signerSecret_z", provider: "clerk" });

describe("forgetSignedOutSyncSecret", () => {
  beforeEach(() => localStorage.clear());

  it("drops the secret an earlier user's session left, and nothing else", () => {
    localStorage.setItem(key, secret);
    localStorage.setItem("useLocalStorage:returning-user", "true");
    expect(forgetSignedOutSyncSecret()).toBe(true);
    expect(localStorage.getItem(key)).toBeNull();
    expect(localStorage.getItem("useLocalStorage:returning-user")).toBe("true");
  });

  it("does nothing without one", () => {
    expect(forgetSignedOutSyncSecret()).toBe(false);
    expect(localStorage.length).toBe(0);
  });
});

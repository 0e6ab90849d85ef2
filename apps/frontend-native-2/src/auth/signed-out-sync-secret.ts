import { AuthSecretStorage } from "jazz-tools";

/**
 * Drops the sync account's secret kept on this computer once nobody is signed in. The sync layer clears it itself
 * only when it sees its user sign out in the program; a session that ended elsewhere (expired, revoked, or the
 * authentication service no longer knowing it) leaves it behind, and the next person to sign in here would open
 * that account instead of their own. Returns whether there was one.
 */
export function forgetSignedOutSyncSecret(storage: Storage = localStorage): boolean {
  const key = new AuthSecretStorage().getStorageKey();
  if (storage.getItem(key) === null) return false;
  storage.removeItem(key);
  return true;
}

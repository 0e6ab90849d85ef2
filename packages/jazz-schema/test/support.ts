import { Group, type Account } from "jazz-tools";
import { createJazzTestAccount, setupJazzTestSync } from "jazz-tools/testing";
import { SundewAccount } from "../src/index.ts";

/** A fresh in-process sync server and one signed-in account. */
export async function signedInAccount(): Promise<SundewAccount> {
  await setupJazzTestSync();
  return createJazzTestAccount({ isCurrentActiveAccount: true, AccountSchema: SundewAccount });
}

/** A second account on its own node, connected to the same sync server. */
export function otherAccount(): Promise<SundewAccount> {
  return createJazzTestAccount({ AccountSchema: SundewAccount });
}

/** A group administered by `admin`, with the given accounts as writers. */
export function groupWith(admin: Account): Group;
export function groupWith(admin: Account, ...writers: [Account, ...Account[]]): Promise<Group>;
export function groupWith(admin: Account, ...writers: Account[]): Group | Promise<Group> {
  const group = Group.create({ owner: admin });
  if (writers.length === 0) return group;
  for (const writer of writers) group.addMember(writer, "writer");
  // Records owned by the group can name it as their owner once its members are loaded.
  return Group.load(group.$jazz.id, { loadAs: admin }).then(() => group);
}

/** Waits until every value `account` wrote has reached the sync server. */
export async function synced(...accounts: Account[]): Promise<void> {
  for (const account of accounts) await account.$jazz.waitForAllCoValuesSync();
}

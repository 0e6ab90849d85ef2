import { Group, type Account } from "jazz-tools";
import { createJazzTestAccount, setupJazzTestSync } from "jazz-tools/testing";
import { createMemberRecord, createWorkspaceRecord, SundewAccount, SundewWorkspace } from "@sundew/jazz-schema";
import { workspaceActions, type WorkspaceWithLists } from "../src/index.ts";

/** A fresh in-process sync server and one signed-in account. */
export async function signedInAccount(): Promise<SundewAccount> {
  await setupJazzTestSync();
  return createJazzTestAccount({ isCurrentActiveAccount: true, AccountSchema: SundewAccount });
}

/** Another account on its own node, connected to the same sync server. */
export function otherAccount(): Promise<SundewAccount> {
  return createJazzTestAccount({ AccountSchema: SundewAccount });
}

/** A workspace as the back end creates it: its group administered by `admin`, users as writers. */
export async function createWorkspace(admin: Account, users: { account: Account; clerkId: string }[] = []) {
  const owner = Group.create({ owner: admin });
  for (const { account } of users) {
    if (account.$jazz.id !== admin.$jazz.id) owner.addMember(account, "writer");
  }
  // Records can name the group as their owner once its members are loaded.
  await Group.load(owner.$jazz.id, { loadAs: admin });
  const members = Object.fromEntries(
    users.map(({ account, clerkId }) => [clerkId, createMemberRecord(owner, { name: clerkId, clerkId, jazzAccountId: account.$jazz.id })]),
  );
  return createWorkspaceRecord(owner, { name: "Team", clerkId: "org_team", members });
}

/** The workspace loaded as `account` with its lists, as screens hand it to the actions. */
export async function loadWorkspace(id: string, account: Account): Promise<WorkspaceWithLists> {
  const workspace = await SundewWorkspace.load(id, {
    resolve: { activityFeed: true, notes: true, tags: true, collections: true, quests: true, attachments: true },
    loadAs: account,
  });
  if (!workspace.$isLoaded) throw new Error(`workspace not loaded: ${workspace.$jazz.loadingState}`);
  return workspace;
}

/** The actions of `clerkUserId` on the workspace, loaded as `account`. */
export async function actionsFor(workspaceId: string, account: Account, clerkUserId: string) {
  const workspace = await loadWorkspace(workspaceId, account);
  return { workspace, actions: workspaceActions({ clerkUserId, workspace, loadAs: account }) };
}

/** Waits until every value these accounts wrote has reached the sync server. */
export async function synced(...accounts: Account[]): Promise<void> {
  for (const account of accounts) await account.$jazz.waitForAllCoValuesSync();
}

/** Ids of the items of a list. */
export const ids = (list: readonly ({ $jazz: { id: string } } | null | undefined)[]) =>
  list.map((item) => item?.$jazz.id);

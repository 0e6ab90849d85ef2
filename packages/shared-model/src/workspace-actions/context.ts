import type { Account, co, Group } from "jazz-tools";
import type { Logger } from "@logtape/logtape";
import type { SundewWorkspace } from "@sundew/jazz-schema";
import { logger } from "../logger.ts";

/** A workspace loaded with its lists (not their items), as the actions need it. */
export type WorkspaceWithLists = co.loaded<
  typeof SundewWorkspace,
  { activityFeed: true; notes: true; tags: true; collections: true; quests: true; attachments: true }
>;

export interface WorkspaceActionsInput {
  /** The signed-in user's id in the authentication service. */
  clerkUserId: string;
  workspace: WorkspaceWithLists;
  /** Every record is loaded as this account. */
  loadAs: Account;
}

/** What every workspace action works with, derived once per factory. */
export interface ActionContext extends WorkspaceActionsInput {
  workspaceId: string;
  /** Owner of every record the actions create. */
  owner: Group;
  /** The package logger with `workspaceId` and `clerkUserId`. */
  log: Logger;
}

export function actionContext(input: WorkspaceActionsInput): ActionContext {
  const workspaceId = input.workspace.$jazz.id;
  return {
    ...input,
    workspaceId,
    owner: input.workspace.$jazz.owner,
    log: logger().with({ workspaceId, clerkUserId: input.clerkUserId }),
  };
}

/** An item of a list of references: a loaded record, one that could not load, or a hole. */
export type ListItem = { $jazz: { id: string } } | null | undefined;

export const hasId = (id: string) => (item: ListItem) => item?.$jazz.id === id;

/** Ids of the items of a list, holes left out, in list order. */
export function idsOf(list: readonly ListItem[]): string[] {
  return list.flatMap((item) => (item ? [item.$jazz.id] : []));
}

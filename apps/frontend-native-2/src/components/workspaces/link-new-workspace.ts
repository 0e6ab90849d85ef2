import type { SundewWorkspace } from "@sundew/jazz-schema";
import type { Result } from "@sundew/utils";
import type { Logger } from "@logtape/logtape";

export interface LinkNewWorkspaceArgs {
  /** The id `createWorkspace` returned. */
  workspaceId: string;
  /** The account root's list, or null when the signed-in account has not loaded. */
  workspaces: { $jazz: { push(workspace: SundewWorkspace): unknown } } | null;
  load: (workspaceId: string) => Promise<Result<SundewWorkspace>>;
  log: Logger;
}

/**
 * After the back end created a workspace: waits until it is readable and appends it to the
 * account root. Throws when the account is missing or the workspace does not load; the
 * caller keeps the id, so a retry repeats only these steps and creates nothing new.
 */
export async function linkNewWorkspace({ workspaceId, workspaces, load, log }: LinkNewWorkspaceArgs): Promise<string> {
  if (!workspaces) throw new Error("User not found");
  log.info("Workspace created", { workspaceId });
  const loaded = await load(workspaceId);
  if (loaded.error) {
    log.error("Unable to load fresh workspace after creation", { error: loaded.error });
    throw loaded.error;
  }
  log.info("Workspace loaded");
  workspaces.$jazz.push(loaded.result);
  log.info("Workspace added to user root");
  return workspaceId;
}

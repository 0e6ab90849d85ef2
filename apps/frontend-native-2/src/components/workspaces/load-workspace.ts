import { SundewWorkspace } from "@sundew/jazz-schema";
import { RetryableError, retryAsync, toRetryableError, type Result } from "@sundew/utils";
import type { Account } from "jazz-tools";
import { logger } from "@/logger";

/** Retries after the first attempt, and the pause between attempts. */
export const LOAD_WORKSPACE_RETRIES = 20;
export const LOAD_WORKSPACE_DELAY_MS = 50;

/**
 * Loads a workspace (shallow) as `account`, waiting for one that the back end has only
 * just created or shared: up to 21 attempts, 50 ms apart.
 */
export function loadWorkspace(account: Account) {
  return async (workspaceId: string): Promise<Result<SundewWorkspace>> => {
    const log = logger().with({ workspaceId });
    log.debug("Loading workspace");
    const outcome = await retryAsync<SundewWorkspace>(
      async () => {
        let workspace;
        try {
          workspace = await SundewWorkspace.load(workspaceId, { loadAs: account });
        } catch (error) {
          log.warn("Failed to load workspace, retrying...", { error });
          return { result: null, error: toRetryableError(error) };
        }
        if (!workspace.$isLoaded) {
          log.warn("Workspace not found, retrying...");
          return { result: null, error: new RetryableError("Workspace not found") };
        }
        return { result: workspace, error: null };
      },
      LOAD_WORKSPACE_RETRIES,
      LOAD_WORKSPACE_DELAY_MS,
    );
    if (outcome.error) log.warn("Workspace load unsuccessful", { error: outcome.error });
    else log.debug("Workspace loaded successfully");
    return outcome;
  };
}

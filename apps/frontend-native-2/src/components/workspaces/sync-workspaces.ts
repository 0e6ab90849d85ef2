import { SundewAccountRoot, type SundewWorkspace } from "@sundew/jazz-schema";
import type { co } from "jazz-tools";
import type { Result } from "@sundew/utils";
import { logger } from "@/logger";

/** The account root's list of workspaces. */
export type RootWorkspaces = co.loaded<typeof SundewAccountRoot.shape.workspaces>;

export interface SyncWorkspacesArgs {
  workspaces: RootWorkspaces;
  /** The user's `jazzWorkspaceIds`. */
  userWorkspaceIds: readonly string[];
  /** The `jazzWorkspaceIds` of each organization the user belongs to, as far as they are known. */
  organizationWorkspaceIds: ReadonlyArray<readonly string[]>;
  load: (workspaceId: string) => Promise<Result<SundewWorkspace>>;
}

/** The ids of the list's entries, in order, whether or not they have loaded. */
export function workspaceIdsOf(workspaces: RootWorkspaces): string[] {
  return Array.from(workspaces.$jazz.refs, (ref) => ref.id);
}

/** Removes every later occurrence of an id, keeping each workspace at its first place. */
export function dedupeWorkspaces(workspaces: RootWorkspaces): boolean {
  const seen = new Set<string>();
  const duplicates: number[] = [];
  workspaceIdsOf(workspaces).forEach((id, index) => {
    if (seen.has(id)) duplicates.push(index);
    else seen.add(id);
  });
  if (duplicates.length === 0) return false;
  workspaces.$jazz.remove(...duplicates);
  return true;
}

/**
 * Links into the account root every workspace that the auth metadata lists and the root
 * lacks, one after another (the user's own ids first, then each organization's), then
 * removes duplicates. A workspace that cannot be loaded is logged and skipped.
 */
export async function syncWorkspaces({ workspaces, userWorkspaceIds, organizationWorkspaceIds, load }: SyncWorkspacesArgs) {
  const log = logger();
  log.debug("Syncing user workspaces between Clerk and Jazz");
  const known = new Set(workspaceIdsOf(workspaces));
  for (const ids of [userWorkspaceIds, ...organizationWorkspaceIds]) {
    for (const workspaceId of ids) {
      if (known.has(workspaceId)) continue;
      log.info("Linking new workspace to user", { workspaceId });
      const loaded = await load(workspaceId);
      if (loaded.error) {
        log.error("Could not find workspace requested", { workspaceId, error: "Could not load workspace" });
        continue;
      }
      workspaces.$jazz.push(loaded.result);
    }
  }
  if (new Set(workspaceIdsOf(workspaces)).size !== workspaces.$jazz.refs.length) {
    log.warn("Duplicate workspaces found, deduplicating");
    dedupeWorkspaces(workspaces);
  }
  log.debug("Finished workspace sync");
}

import { clerkIdType } from "@sundew/shared-model";
import type { MaybeLoaded } from "jazz-tools";
import { logger } from "@/logger";

/** What the lists need of a workspace. */
export interface ListedWorkspace {
  $isLoaded: true;
  clerkId: string;
  $jazz: { id: string };
}

export interface WorkspaceLists<W> {
  /** The user's own personal workspaces: manageable. */
  mine: W[];
  /** Personal workspaces of other users: not manageable. */
  shared: W[];
}

/**
 * Splits the account root's workspaces, in root order, into the user's own and those shared
 * with the user. Entries that did not load and team workspaces are listed nowhere; a
 * workspace whose owner id is neither a user nor an organization id is skipped and logged,
 * so one bad record does not take the whole screen down.
 */
export function splitWorkspaceLists<W extends ListedWorkspace>(
  workspaces: Iterable<MaybeLoaded<W> | null | undefined>,
  userId: string,
): WorkspaceLists<W> {
  const lists: WorkspaceLists<W> = { mine: [], shared: [] };
  for (const workspace of workspaces) {
    if (!workspace?.$isLoaded) continue;
    let kind: "user" | "org";
    try {
      kind = clerkIdType(workspace.clerkId);
    } catch (error) {
      logger().error("Skipped a workspace with an invalid owner id", {
        workspaceId: workspace.$jazz.id,
        clerkId: workspace.clerkId,
        error,
      });
      continue;
    }
    if (kind !== "user") continue;
    (workspace.clerkId === userId ? lists.mine : lists.shared).push(workspace);
  }
  return lists;
}

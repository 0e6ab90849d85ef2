/** Where "/app/" sends a signed-in user. */
export type WorkspaceStart =
  | { to: "/app/$workspaceId"; workspaceId: string }
  | { to: "/app/mgmt/workspace-select" }
  | { to: "/app/mgmt/workspace-create"; search: { clerkId: string; name: string } };

export interface WorkspaceStartInput {
  latestWorkspaceId: string | null;
  /** The workspaces the auth metadata lists for the user. */
  jazzWorkspaceIds: readonly string[];
  userId: string;
  displayName: string;
}

/**
 * The stored latest workspace while the metadata still lists it; else the list when
 * the metadata names any workspace; else the creation of a personal workspace.
 */
export function chooseWorkspaceStart({ latestWorkspaceId, jazzWorkspaceIds, userId, displayName }: WorkspaceStartInput): WorkspaceStart {
  if (latestWorkspaceId && jazzWorkspaceIds.includes(latestWorkspaceId)) {
    return { to: "/app/$workspaceId", workspaceId: latestWorkspaceId };
  }
  if (jazzWorkspaceIds.length > 0) return { to: "/app/mgmt/workspace-select" };
  return { to: "/app/mgmt/workspace-create", search: { clerkId: userId, name: `${displayName} - personal` } };
}

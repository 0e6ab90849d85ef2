import { useParams } from "@tanstack/react-router";

/** The `workspaceId` path parameter; only valid inside "/app/$workspaceId". */
export function useCurrentWorkspaceId(): string {
  return useParams({ from: "/app/$workspaceId" }).workspaceId;
}

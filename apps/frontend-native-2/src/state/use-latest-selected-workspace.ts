import { useLocalStorage } from "@sundew/utils";
import { z } from "zod";

const LatestWorkspaceSchema = z.string().nullable();

/** The id of the workspace the user opened last ("workspaceId" in local storage), or null. */
export function useLatestSelectedWorkspace() {
  const [workspaceId, setWorkspaceId] = useLocalStorage<string | null>("workspaceId", null, LatestWorkspaceSchema);
  return [workspaceId, setWorkspaceId] as const;
}

import { loadLocalStorageValue, localStorageKey, useLocalStorage } from "@sundew/utils";
import { z } from "zod";

const LatestWorkspaceSchema = z.string().nullable();

const KEY = "workspaceId";

/** The stored latest workspace id, outside React. */
export const storedLatestWorkspace = () => loadLocalStorageValue(localStorageKey(KEY), LatestWorkspaceSchema);

/** The id of the workspace the user opened last ("workspaceId" in local storage), or null. */
export function useLatestSelectedWorkspace() {
  const [workspaceId, setWorkspaceId] = useLocalStorage<string | null>(KEY, null, LatestWorkspaceSchema);
  return [workspaceId, setWorkspaceId] as const;
}

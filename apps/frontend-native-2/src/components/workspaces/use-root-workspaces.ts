import { SundewAccount } from "@sundew/jazz-schema";
import { useAccount } from "jazz-tools/react";

/**
 * The signed-in account and its root's workspaces (shallow), or null while they load. An
 * entry that cannot be loaded stays in the list as not loaded instead of failing the list.
 */
export function useRootWorkspaces() {
  const me = useAccount(SundewAccount, {
    resolve: { root: { workspaces: { $each: { $onError: "catch" } } } },
  });
  return me.$isLoaded ? { me, workspaces: me.root.workspaces } : null;
}

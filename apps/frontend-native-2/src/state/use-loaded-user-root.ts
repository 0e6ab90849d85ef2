import { SundewAccount } from "@sundew/jazz-schema";
import { useAccount } from "jazz-tools/react";

/** The signed-in account's root with every workspace of its list loaded (shallow), or null while loading. */
export function useLoadedUserRoot() {
  const me = useAccount(SundewAccount, { resolve: { root: { workspaces: { $each: true } } } });
  return me.$isLoaded ? me.root : null;
}

export type LoadedUserRoot = NonNullable<ReturnType<typeof useLoadedUserRoot>>;

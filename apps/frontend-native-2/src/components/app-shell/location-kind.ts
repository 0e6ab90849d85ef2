import { useMatches } from "@tanstack/react-router";

export type LocationKind = "workspace" | "mgmt" | "other";

/** "workspace" inside a note, "mgmt" on the management screens, else "other"; the first match from the root decides. */
export function locationKindOf(routeIds: readonly string[]): LocationKind {
  for (const id of routeIds) {
    if (id === "/app/$workspaceId/$entryId/") return "workspace";
    if (id === "/app/mgmt") return "mgmt";
  }
  return "other";
}

export function useLocationKind(): LocationKind {
  return locationKindOf(useMatches({ select: (matches) => matches.map((m) => m.routeId as string) }));
}

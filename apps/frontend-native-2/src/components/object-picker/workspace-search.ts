import { useNavigate, useParams, useSearch } from "@tanstack/react-router";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";

/** The search parameters that open an object's dialog. */
export type ObjectParam = "tagId" | "collectionId" | "questId";

const OBJECT_PARAMS: readonly ObjectParam[] = ["tagId", "collectionId", "questId"];

type SearchParams = Record<string, unknown>;
type SearchChange = (previous: SearchParams) => SearchParams;

/** The search parameters without the named ones; every other parameter is kept. */
export function withoutParams(previous: SearchParams, ...names: string[]): SearchParams {
  const next = { ...previous };
  for (const name of names) delete next[name];
  return next;
}

/** `param` set to `id`, the other object parameters and `searchModal` removed, the rest kept. */
export function openObjectSearch(previous: SearchParams, param: ObjectParam, id: string): SearchParams {
  const others = OBJECT_PARAMS.filter((other) => other !== param);
  return { ...withoutParams(previous, ...others, "searchModal"), [param]: id };
}

/** The value of one of the workspace route's search parameters, if set. */
export function useSearchParam(param: ObjectParam): string | undefined {
  const search: SearchParams = useSearch({ strict: false });
  const value = search[param];
  return typeof value === "string" ? value : undefined;
}

/** The id of the note open in the main screen, if any. */
export function useOpenEntryId(): string | undefined {
  const params: Record<string, string | undefined> = useParams({ strict: false });
  return params.entryId;
}

/** Navigation inside the current workspace that keeps the search parameters it does not change. */
export function useWorkspaceNavigation() {
  const navigate = useNavigate();
  const workspaceId = useCurrentWorkspaceId();
  // The route tree's search types differ per route; these changes keep whatever is there.
  const updateSearch = (change: SearchChange) => navigate({ to: ".", search: change as never });
  return {
    openObject: (param: ObjectParam, id: string) => updateSearch((previous) => openObjectSearch(previous, param, id)),
    closeObject: (param: ObjectParam) => updateSearch((previous) => withoutParams(previous, param)),
    /** Opens a note in the main screen, applying `change` to the search parameters. */
    openNote: (entryId: string, change: SearchChange = (previous) => previous) =>
      navigate({
        to: "/app/$workspaceId/$entryId",
        params: { workspaceId, entryId } as never,
        search: change as never,
      }),
  };
}

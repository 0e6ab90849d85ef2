import { useNavigate } from "@tanstack/react-router";
import { logger } from "@/logger";
import type { WorkspaceSearchParams } from "@/routes/-search-params";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { useWorkspaceActions } from "@/state/workspace-actions";
import { sideBarSearch, toggleFocusSearch, toggleModeSearch, withSearch } from "./nav-search";

type SearchUpdater = (prev: WorkspaceSearchParams) => WorkspaceSearchParams;

/**
 * The navigation actions shared by the shortcuts and the workspace's buttons. Each one but
 * `newNote` navigates to the current route keeping every other search parameter.
 */
export function useCoreAppNavActions() {
  const navigate = useNavigate();
  const workspaceId = useCurrentWorkspaceId();
  const actions = useWorkspaceActions();
  const go = (search: SearchUpdater) =>
    void navigate({ to: ".", search: search as (prev: Record<string, unknown>) => Record<string, unknown> });

  return {
    focusChat: () => go(withSearch({ focus: "chat" })),
    focusNote: () => go(withSearch({ focus: "note" })),
    hideSideBar: () => go(withSearch({ menu: "hidden" })),
    mountSideBar: () => go(withSearch({ menu: "mounted" })),
    toggleMode: () => go(toggleModeSearch),
    sideBar: () => go(sideBarSearch),
    toggleFocus: () => go(toggleFocusSearch),
    selectNote: () => go(withSearch({ searchModal: "open" })),
    commandPalette: () => {},
    search: () => {},
    newNote: () => {
      if (!actions) {
        logger().error("Tried to call newNote outside of workspace");
        return;
      }
      const note = actions.newNote();
      void navigate({
        to: "/app/$workspaceId/$entryId",
        params: { workspaceId, entryId: note.$jazz.id },
        search: ((prev: WorkspaceSearchParams) => ({ ...prev, focus: "note" })) as never,
      });
    },
  };
}

export type CoreAppNavActions = ReturnType<typeof useCoreAppNavActions>;

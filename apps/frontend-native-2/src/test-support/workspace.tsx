// Records and rendering for the tests of tags, collections and todo items: an in-process sync
// server, one signed-in account, a workspace as the back end creates it, and the workspace
// route of the application around the component under test.
import { createWorkspaceRecord, SundewAccount, SundewWorkspace } from "@sundew/jazz-schema";
import { workspaceActions, type WorkspaceActions, type WorkspaceWithLists } from "@sundew/shared-model";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterProvider,
  type AnyRouter,
} from "@tanstack/react-router";
import { act, render } from "@testing-library/react";
import { Group } from "jazz-tools";
import { createJazzTestAccount, JazzTestProvider, setupJazzTestSync } from "jazz-tools/react/testing";
import type { ReactNode } from "react";
import { Toaster } from "@/components/ui/toaster";

export const TEST_USER = "user_me";

/** What a test works with. */
export interface TestWorkspace {
  me: SundewAccount;
  workspace: WorkspaceWithLists;
  actions: WorkspaceActions;
}

/** The actions the mocked `useWorkspaceActions` hands out; set by `createTestWorkspace`. */
export const current: { actions: WorkspaceActions | undefined } = { actions: undefined };

/** A fresh sync server, account and empty workspace; the actions become the current ones. */
export async function createTestWorkspace(): Promise<TestWorkspace> {
  await setupJazzTestSync();
  const me = await createJazzTestAccount({ isCurrentActiveAccount: true, AccountSchema: SundewAccount });
  const owner = Group.create({ owner: me });
  const created = createWorkspaceRecord(owner, { name: "Mine", clerkId: TEST_USER });
  const workspace = await SundewWorkspace.load(created.$jazz.id, {
    resolve: { activityFeed: true, notes: true, tags: true, collections: true, quests: true, attachments: true },
    loadAs: me,
  });
  if (!workspace.$isLoaded) throw new Error("test workspace did not load");
  const actions = workspaceActions({ clerkUserId: TEST_USER, workspace, loadAs: me });
  current.actions = actions;
  return { me, workspace, actions };
}

/** The mocked module "@/state/workspace-actions". */
export const workspaceActionsModule = {
  useWorkspaceActions: () => current.actions,
  useLoadWorkspaceActions: () => async () => {
    if (!current.actions) throw new Error("no test workspace's actions");
    return current.actions;
  },
};

/** A note with the given HTML, created through the actions (newest first in the workspace). */
export function createNote(actions: WorkspaceActions, html: string): string {
  return actions.newNote({ text: html }).$jazz.id;
}

export interface RenderedRoute {
  router: AnyRouter;
  /** The current search parameters. */
  search: () => Record<string, unknown>;
  /** The current path. */
  path: () => string;
}

/** Renders `ui` inside "/app/$workspaceId/$entryId" of a memory router, signed in as `me`. */
export async function renderInWorkspace(
  { me, workspace }: TestWorkspace,
  ui: ReactNode,
  { entryId = "none", search = "" }: { entryId?: string; search?: string } = {},
): Promise<RenderedRoute> {
  const rootRoute = createRootRoute({ component: () => <Outlet /> });
  const workspaceRoute = createRoute({
    getParentRoute: () => rootRoute,
    path: "/app/$workspaceId",
    component: () => <Outlet />,
  });
  const entryRoute = createRoute({
    getParentRoute: () => workspaceRoute,
    path: "$entryId",
    component: () => (
      <>
        {ui}
        <Toaster />
      </>
    ),
  });
  const router = createRouter({
    routeTree: rootRoute.addChildren([workspaceRoute.addChildren([entryRoute])]),
    history: createMemoryHistory({ initialEntries: [`/app/${workspace.$jazz.id}/${entryId}${search}`] }),
  });
  await act(async () => {
    render(
      <JazzTestProvider account={me}>
        <RouterProvider router={router} />
      </JazzTestProvider>,
    );
  });
  return {
    router,
    search: () => router.state.location.search as Record<string, unknown>,
    path: () => router.state.location.pathname,
  };
}

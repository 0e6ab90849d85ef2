import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterProvider,
} from "@tanstack/react-router";
import { render } from "@testing-library/react";
import type { ReactNode } from "react";

/**
 * Renders `content` inside a router whose current address is `start`, with
 * the workspace routes that object links lead to.
 */
export function renderInWorkspace(content: ReactNode, start = "/app/ws1") {
  const root = createRootRoute({ component: Outlet });
  const workspace = createRoute({ getParentRoute: () => root, path: "/app/$workspaceId", component: () => <>{content}</> });
  const note = createRoute({ getParentRoute: () => workspace, path: "$entryId" });
  const router = createRouter({
    routeTree: root.addChildren([workspace.addChildren([note])]),
    history: createMemoryHistory({ initialEntries: [start] }),
  });
  return { router, ...render(<RouterProvider router={router as never} />) };
}

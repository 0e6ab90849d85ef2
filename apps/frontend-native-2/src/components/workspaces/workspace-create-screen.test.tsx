import { createWorkspaceRecord, SundewAccount, type SundewWorkspace } from "@sundew/jazz-schema";
import { resultError, resultOk } from "@sundew/utils";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterProvider,
} from "@tanstack/react-router";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { JazzTestProvider } from "jazz-tools/react/testing";
import { Group } from "jazz-tools";
import { createJazzTestAccount, setupJazzTestSync } from "jazz-tools/testing";
import { workspaceIdsOf } from "./sync-workspaces.ts";
import { WorkspaceCreateScreen } from "./workspace-create-screen.tsx";

const createWorkspace = vi.fn<(input: { name: string; clerkId: string }) => Promise<string>>();
const load = vi.fn<(id: string) => Promise<ReturnType<typeof resultOk<SundewWorkspace>> | ReturnType<typeof resultError>>>();

vi.mock("@/state/use-current-user", () => ({ useCurrentUser: () => ({ id: "user_me" }) }));
vi.mock("@/trpc/trpc-context", () => ({
  useTRPC: () => ({ createWorkspace: { mutationOptions: () => ({ mutationFn: createWorkspace }) } }),
}));
vi.mock("./load-workspace.ts", () => ({ loadWorkspace: () => load }));
// The page's fade-ins need a real animation engine; here they render as plain elements.
vi.mock("motion/react", () => ({
  motion: {
    div: ({ initial: _i, animate: _a, transition: _t, ...props }: Record<string, unknown>) => <div {...props} />,
  },
}));

let me: SundewAccount;

beforeEach(async () => {
  createWorkspace.mockReset();
  load.mockReset();
  await setupJazzTestSync();
  me = await createJazzTestAccount({ isCurrentActiveAccount: true, AccountSchema: SundewAccount });
});

/** The creation screen at "/app/mgmt/workspace-create" with the given search. */
async function renderCreate(props: { name?: string; clerkId?: string } = {}) {
  const rootRoute = createRootRoute({ component: () => <Outlet /> });
  const create = createRoute({
    getParentRoute: () => rootRoute,
    path: "/app/mgmt/workspace-create",
    component: () => <WorkspaceCreateScreen {...props} />,
  });
  const select = createRoute({ getParentRoute: () => rootRoute, path: "/app/mgmt/workspace-select" });
  const workspace = createRoute({ getParentRoute: () => rootRoute, path: "/app/$workspaceId", component: () => <p>in workspace</p> });
  const router = createRouter({
    routeTree: rootRoute.addChildren([create, select, workspace]),
    history: createMemoryHistory({ initialEntries: ["/app/mgmt/workspace-create"] }),
  });
  await act(async () => {
    render(
      <JazzTestProvider account={me}>
        <QueryClientProvider client={new QueryClient()}>
          <RouterProvider router={router} />
        </QueryClientProvider>
      </JazzTestProvider>,
    );
  });
  await screen.findByLabelText("Workspace Name");
  return router;
}

const field = () => screen.getByLabelText("Workspace Name") as HTMLInputElement;
const submit = () => screen.getByRole("button", { name: /Workspace$|Creating workspace/ });

async function rootIds() {
  const loaded = await me.$jazz.ensureLoaded({ resolve: { root: { workspaces: true } } });
  return workspaceIdsOf(loaded.root.workspaces);
}

describe("the creation screen", () => {
  it.each([
    ["a user id", "user_me", "Create personal workspace", "Create Personal Workspace"],
    ["an organization id", "org_team", "Create team workspace", "Create Team Workspace"],
  ])("for %s reads as the workspace's kind", async (_case, clerkId, title, button) => {
    await renderCreate({ clerkId });
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(title);
    expect(submit().textContent).toBe(button);
    expect(field().value).toBe("New workspace");
  });

  it.each([
    ["a name of 101 characters", "x".repeat(101), "Workspace name is too long"],
    ["an empty name", "", "Workspace name is required"],
  ])("%s shows its message and keeps the button disabled", async (_case, name, message) => {
    await renderCreate({ name: "Ada - personal" });
    expect(field().value).toBe("Ada - personal");
    fireEvent.change(field(), { target: { value: name } });
    expect(await screen.findByText(message)).toBeTruthy();
    expect((submit() as HTMLButtonElement).disabled).toBe(true);
  });

  it("creates with the typed name for the owner, links the workspace into the root and opens it", async () => {
    const fresh = createWorkspaceRecord(Group.create({ owner: me }), { name: "Home", clerkId: "user_me" });
    createWorkspace.mockResolvedValue(fresh.$jazz.id);
    load.mockResolvedValue(resultOk(fresh));
    const router = await renderCreate({ clerkId: "user_me" });
    fireEvent.change(field(), { target: { value: "Home" } });
    await waitFor(() => expect((submit() as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(submit());
    await waitFor(() => expect(router.state.location.pathname).toBe(`/app/${fresh.$jazz.id}`));
    expect(createWorkspace.mock.calls.map(([input]) => input)).toEqual([{ name: "Home", clerkId: "user_me" }]);
    expect(await rootIds()).toEqual([fresh.$jazz.id]);
  });

  it('"Try again" after a failed load links the returned workspace without creating another', async () => {
    const fresh = createWorkspaceRecord(Group.create({ owner: me }), { name: "New workspace", clerkId: "user_me" });
    createWorkspace.mockResolvedValue(fresh.$jazz.id);
    load.mockResolvedValueOnce(resultError("Workspace not found"));
    const router = await renderCreate();
    fireEvent.click(submit());
    expect(await screen.findByText("Failed to create workspace")).toBeTruthy();
    expect(screen.getByText("Something went wrong when creating new workspace")).toBeTruthy();
    expect(await rootIds()).toEqual([]);

    load.mockResolvedValueOnce(resultOk(fresh));
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await waitFor(() => expect(router.state.location.pathname).toBe(`/app/${fresh.$jazz.id}`));
    expect(createWorkspace).toHaveBeenCalledTimes(1);
    expect(load.mock.calls.map(([id]) => id)).toEqual([fresh.$jazz.id, fresh.$jazz.id]);
    expect(await rootIds()).toEqual([fresh.$jazz.id]);
  });

  it('"Try again" after a refused creation shows the form again with the typed name', async () => {
    createWorkspace.mockRejectedValueOnce(new Error("refused"));
    await renderCreate();
    fireEvent.change(field(), { target: { value: "Typed" } });
    await waitFor(() => expect((submit() as HTMLButtonElement).disabled).toBe(false));
    fireEvent.click(submit());
    fireEvent.click(await screen.findByRole("button", { name: "Try again" }));
    expect((await screen.findByLabelText("Workspace Name") as HTMLInputElement).value).toBe("Typed");
    expect(load).not.toHaveBeenCalled();
    expect(await rootIds()).toEqual([]);
  });
});

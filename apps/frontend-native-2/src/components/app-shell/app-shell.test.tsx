import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterProvider,
} from "@tanstack/react-router";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppLoggedInMinShell } from "@/components/app-shell/app-min-shells";
import { InvitationsButton } from "@/components/app-shell/invitations-button";
import { locationKindOf } from "@/components/app-shell/location-kind";
import { LoggedInSettingsMenu, LoggedOutSettingsMenu } from "@/components/app-shell/settings-menu";
import { APP_VERSION } from "@/env";
import { installFakeShell } from "@/hotkeys/global-shell-fake";
import { useUpdateStore } from "@/updater/update-store";

// The header as a shipped build draws it: the update status renders nowhere in "dev".
vi.mock("@/env", async (actual) => ({ ...(await actual<typeof import("@/env")>()), ENVIRONMENT: "prod" }));

// The workspace buttons' actions need a signed-in workspace; the header only places them.
vi.mock("@/hotkeys", async (actual) => ({
  ...(await actual<typeof import("@/hotkeys")>()),
  useCoreAppNavActions: () => new Proxy({}, { get: () => () => undefined }),
}));

const auth = vi.hoisted(() => ({
  user: null as null | { id: string; publicMetadata: Record<string, unknown> },
  signOut: vi.fn(async () => undefined),
}));
vi.mock("@clerk/clerk-react", () => ({
  useUser: () => ({ user: auth.user }),
  useClerk: () => ({ signOut: auth.signOut }),
}));

/** Renders `content` at `start` in a router that knows the workspace, sign-in and workspace-list routes. */
async function renderAt(content: ReactNode, start: string) {
  const root = createRootRoute({ component: () => <>{content}<Outlet /></> });
  // A note's route has the id the header looks for: "/app/$workspaceId/$entryId/".
  const workspace = createRoute({ getParentRoute: () => root, path: "/app/$workspaceId" });
  const note = createRoute({ getParentRoute: () => workspace, path: "$entryId" });
  const noteIndex = createRoute({ getParentRoute: () => note, path: "/" });
  const router = createRouter({
    routeTree: root.addChildren([
      workspace.addChildren([note.addChildren([noteIndex])]),
      createRoute({ getParentRoute: () => root, path: "/app/mgmt/workspace-select" }),
      createRoute({ getParentRoute: () => root, path: "/signin" }),
    ]),
    history: createMemoryHistory({ initialEntries: [start] }),
  });
  await act(async () => {
    render(<RouterProvider router={router as never} />);
    await router.load();
  });
  return router;
}

async function openMenu() {
  const trigger = await screen.findByRole("button", { name: "Settings" });
  fireEvent.pointerDown(trigger, { button: 0, pointerType: "mouse" });
  return screen.findByRole("menu");
}

const itemLabels = (menu: HTMLElement) => within(menu).getAllByRole("menuitem").map((item) => item.textContent);

beforeEach(() => {
  auth.user = null;
  auth.signOut.mockClear();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe("locationKindOf", () => {
  it.each([
    [["__root__", "/app", "/app/$workspaceId", "/app/$workspaceId/$entryId/"], "workspace"],
    [["__root__", "/app", "/app/mgmt", "/app/mgmt/workspace-select"], "mgmt"],
    [["__root__", "/app", "/app/$workspaceId", "/app/$workspaceId/"], "other"],
    [["__root__", "/(auth)", "/(auth)/signin"], "other"],
  ])("%j is %s", (ids, kind) => {
    expect(locationKindOf(ids)).toBe(kind);
  });
});

describe("settings menus", () => {
  it("the signed-out menu holds the system group only", async () => {
    await renderAt(<LoggedOutSettingsMenu />, "/signin");
    const menu = await openMenu();
    expect(itemLabels(menu)).toEqual(["Set Light", "Restart", "Shutdown", `Version:${APP_VERSION}`]);
  });

  it("the signed-in menu outside a workspace starts with a separator and has no import item", async () => {
    await renderAt(<LoggedInSettingsMenu />, "/app/mgmt/workspace-select");
    const menu = await openMenu();
    expect(menu.firstElementChild?.getAttribute("role")).toBe("separator");
    expect(itemLabels(menu)).toEqual([
      "Account",
      "Workspaces",
      "Sign out",
      "Set Light",
      "Restart",
      "Shutdown",
      `Version:${APP_VERSION}`,
    ]);
  });

  it("inside a workspace the menu offers the import of that workspace's notes", async () => {
    await renderAt(<LoggedInSettingsMenu />, "/app/co_zWs1");
    const menu = await openMenu();
    const importItem = within(menu).getByRole("menuitem", { name: "Import Notes" });
    expect(importItem.getAttribute("href")).toMatch(/\/app\/ws\/co_zWs1\/import$/);
    expect(importItem.getAttribute("target")).toBe("_blank");
    expect(importItem.getAttribute("rel")).toBe("noopener noreferrer");
  });

  it("an open menu leaves the page around it to screen readers: nothing focusable is put under aria-hidden", async () => {
    await renderAt(
      <>
        <button type="button">Elsewhere</button>
        <LoggedOutSettingsMenu />
      </>,
      "/signin",
    );
    const menu = await openMenu();
    expect(menu.ownerDocument.activeElement === menu || menu.contains(menu.ownerDocument.activeElement)).toBe(true);
    const elsewhere = screen.getByRole("button", { name: "Elsewhere" });
    expect(elsewhere.closest("[aria-hidden='true']")).toBeNull();
    fireEvent.keyDown(menu, { key: "Escape", code: "Escape" });
    await vi.waitFor(() => expect(screen.queryByRole("menu")).toBeNull());
    await vi.waitFor(() => expect(document.activeElement).toBe(screen.getByRole("button", { name: "Settings" })));
  });

  it("the version item opens the version dialog", async () => {
    await renderAt(<LoggedOutSettingsMenu />, "/signin");
    const menu = await openMenu();
    fireEvent.click(within(menu).getByRole("menuitem", { name: /^Version:/ }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Version Info")).toBeTruthy();
    expect(within(dialog).getByText(`Current Version: ${APP_VERSION}`)).toBeTruthy();
  });

  it('"Sign out" signs out, then goes to the sign-in screen', async () => {
    const router = await renderAt(<LoggedInSettingsMenu />, "/app/co_zWs1");
    const menu = await openMenu();
    await act(async () => {
      fireEvent.click(within(menu).getByRole("menuitem", { name: "Sign out" }));
    });
    expect(auth.signOut).toHaveBeenCalledOnce();
    await vi.waitFor(() => expect(router.state.location.pathname).toBe("/signin"));
  });
});

describe("invitations button", () => {
  const invitation = (n: number) => ({ name: `Team ${n}`, jazzWorkspaceId: `co_z${n}`, invitedBy: "Bob" });

  it.each([
    ["no user", null, null],
    ["no invitations", {}, null],
    ["a malformed invitation list", { jazzWorkspaceInvitations: [{ name: "x" }] }, null],
    ["two invitations", { jazzWorkspaceInvitations: [invitation(1), invitation(2)] }, "2"],
  ])("with %s the badge is %j", async (_case, metadata, badge) => {
    auth.user = metadata === null ? null : { id: "user_1", publicMetadata: metadata };
    await renderAt(<InvitationsButton />, "/app/mgmt/workspace-select");
    const link = screen.queryByRole("link", { name: /Invitations/ });
    if (badge === null) {
      expect(link).toBeNull();
    } else {
      expect(link?.textContent).toBe(`Invitations${badge}`);
      expect(link?.getAttribute("href")).toBe("/app/mgmt/workspace-select");
    }
  });
});

describe("signed-in header", () => {
  const controls = () => screen.getByTestId("header-controls").firstElementChild as HTMLElement;

  it.each([
    ["latest", false],
    ["downloading", false],
    ["ready_to_restart", true],
  ] as const)("with the update store in %s the update button shows: %s", async (state, shown) => {
    useUpdateStore.setState({ state: { state } });
    await renderAt(<AppLoggedInMinShell>page</AppLoggedInMinShell>, "/app/mgmt/workspace-select");
    const button = screen.queryByRole("button", { name: "Update Ready" });
    expect(button !== null).toBe(shown);
    // First as listed, so the reversed row has it last: rightmost, after the settings menu.
    if (button) expect(controls().lastElementChild).toBe(button);
  });

  // The row's own order is the drawn one, so Tab and screen readers go as the eye does.
  it.each([
    ["linux", ["Settings", "Focus mode", "Focus Chat", "Open Note", "New Note", "Update Ready"]],
    ["macos", ["Update Ready", "New Note", "Open Note", "Focus Chat", "Focus mode", "Settings"]],
  ] as const)("on %s inside a note the controls stand in the row as they are drawn, left to right", async (os, labels) => {
    vi.stubGlobal("__SUNDEW_OS__", { type: os });
    useUpdateStore.setState({ state: { state: "ready_to_restart" } });
    await renderAt(<AppLoggedInMinShell>page</AppLoggedInMinShell>, "/app/co_zWs1/co_zNote1");
    const row = controls();
    await vi.waitFor(() => expect(within(row).queryByRole("button", { name: /^New Note/ })).not.toBeNull());
    // The row carries no reversing class, so this order is also the drawn one.
    expect(row.className).not.toMatch(/reverse/);
    const names = within(row)
      .getAllByRole("button")
      .map((button) => button.getAttribute("aria-label") ?? button.textContent?.match(/^[A-Za-z ]+[a-z]/)?.[0]);
    expect(names).toEqual(labels);
  });

  it('"Update Ready" relaunches the program', async () => {
    const shell = installFakeShell({ "plugin:process|restart": () => null });
    useUpdateStore.setState({ state: { state: "ready_to_restart" } });
    await renderAt(<AppLoggedInMinShell>page</AppLoggedInMinShell>, "/app/mgmt/workspace-select");
    fireEvent.click(screen.getByRole("button", { name: "Update Ready" }));
    await vi.waitFor(() => expect(shell.commands()).toContain("plugin:process|restart"));
  });
});

import { RelationRemovalError, type WorkspaceActions } from "@sundew/shared-model";
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { CollectionDetailsDialog } from "@/components/collections/collection-details-dialog";
import { QuestDetailsDialog } from "@/components/quests/quest-details-dialog";
import { TagDetailsDialog } from "@/components/tags/tag-details-dialog";
import { createTestWorkspace, current, renderInWorkspace, type TestWorkspace } from "@/test-support/workspace";

vi.mock("@/state/workspace-actions", async () => (await import("@/test-support/workspace")).workspaceActionsModule);

interface Kind {
  param: string;
  dialog: ReactNode;
  button: string;
  operation: "deleteTag" | "deleteCollection" | "deleteQuest";
  create(actions: WorkspaceActions): Promise<string>;
  /** Opens the danger zone where it is folded away. */
  reveal?: boolean;
}

const kinds: [string, Kind][] = [
  ["tag", { param: "tagId", dialog: <TagDetailsDialog />, button: "Delete tag", operation: "deleteTag", create: async (a) => a.createNewTag({ name: "Work" }) }],
  [
    "collection",
    { param: "collectionId", dialog: <CollectionDetailsDialog />, button: "Delete collection", operation: "deleteCollection", create: (a) => a.createNewCollection({ name: "Work" }) },
  ],
  [
    "todo item",
    { param: "questId", dialog: <QuestDetailsDialog />, button: "Delete Todo Item", operation: "deleteQuest", create: (a) => a.newTodo({ text: "<p>Work</p>" }), reveal: true },
  ],
];

let t: TestWorkspace;

async function confirmDelete(kind: Kind, id: string, failing: WorkspaceActions[Kind["operation"]]) {
  current.actions = { ...t.actions, [kind.operation]: failing };
  const route = await renderInWorkspace(t, kind.dialog, { search: `?${kind.param}=${id}&menu=shown` });
  const dialog = await screen.findByRole("dialog");
  if (kind.reveal) fireEvent.click(within(dialog).getByRole("button", { name: "Danger zone" }));
  fireEvent.click(await within(dialog).findByRole("button", { name: kind.button }));
  fireEvent.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Continue" }));
  return route;
}

/** The text of the toasts on screen. */
const toasts = () => [...document.querySelectorAll("li[data-state='open']")].map((toast) => toast.textContent ?? "");

describe("a failing delete in a tag, collection or todo-item dialog", () => {
  beforeEach(async () => {
    t = await createTestWorkspace();
  });

  it.each(kinds)("of a %s shows a toast and keeps the dialog open", async (_name, kind) => {
    const id = await kind.create(t.actions);
    const route = await confirmDelete(kind, id, () => Promise.reject(new Error("sync refused")));
    await waitFor(() => expect(toasts()).toEqual([`Error${`Failed to ${kind.button.toLowerCase()}`}`]));
    expect(route.search()).toEqual({ [kind.param]: id, menu: "shown" });
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it.each(kinds)("of a %s that deleted it but left a relation closes the dialog and says so", async (name, kind) => {
    const id = await kind.create(t.actions);
    const real = t.actions[kind.operation] as (args: never) => Promise<void>;
    const route = await confirmDelete(kind, id, (async (args: never) => {
      await real(args);
      throw new RelationRemovalError(name, 2, [new Error("Could not find entry")]);
    }) as never);
    await waitFor(() => expect(route.search()).toEqual({ menu: "shown" }));
    await waitFor(() =>
      expect(toasts()).toEqual([`ErrorThe ${name} was deleted, but 1 of 2 relations could not be removed: Could not find entry`]),
    );
  });
});

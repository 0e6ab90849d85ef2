import { RelationRemovalError } from "@sundew/shared-model";
import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { createNote, createTestWorkspace, current, renderInWorkspace } from "@/test-support/workspace";
import { EntryDeleteDialog } from "./entry-delete-dialog";

vi.mock("@/state/workspace-actions", async () => (await import("@/test-support/workspace")).workspaceActionsModule);

const toasts = () => [...document.querySelectorAll("li[data-state='open']")].map((toast) => toast.textContent ?? "");

describe("the note's delete confirmation", () => {
  it.each([
    ["a deletion that left a relation opens the next note and says which relation stayed", "relation", "older", "ErrorThe note was deleted, but 1 of 3 relations could not be removed: Could not find tag"],
    ["a failing deletion stays on the note and says it failed", "failure", "deleted", "ErrorFailed to delete note"],
  ] as const)("%s", async (_name, outcome, shown, toast) => {
    const t = await createTestWorkspace();
    const older = createNote(t.actions, "<h1>Older</h1>");
    const deleted = createNote(t.actions, "<h1>Going</h1>");
    current.actions = {
      ...t.actions,
      deleteNote: async (args) => {
        if (outcome === "failure") throw new Error("Note not found for deletion");
        await t.actions.deleteNote(args);
        throw new RelationRemovalError("note", 3, [new Error("Could not find tag")]);
      },
    };
    const route = await renderInWorkspace(t, <EntryDeleteDialog entryId={deleted} open setOpen={() => {}} />, { entryId: deleted, search: "?focus=note" });
    fireEvent.click(within(await screen.findByRole("alertdialog")).getByRole("button", { name: "Continue" }));
    await waitFor(() => expect(toasts()).toEqual([toast]));
    expect(route.path()).toBe(`/app/${t.workspace.$jazz.id}/${shown === "older" ? older : deleted}`);
    expect(route.search()).toEqual({ focus: "note" });
  });
});

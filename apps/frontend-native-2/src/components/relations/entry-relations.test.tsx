import { act, fireEvent, screen } from "@testing-library/react";
import { createNote, createTestWorkspace, renderInWorkspace } from "@/test-support/workspace";
import { EntryDetailsActions } from "./entry-relations.tsx";

vi.mock("@/state/workspace-actions", async () => (await import("@/test-support/workspace")).workspaceActionsModule);
// The slide-in needs a real animation engine; here the group renders as a plain element with its styles.
vi.mock("motion/react", () => ({
  motion: {
    div: ({ initial: _i, animate: _a, transition: _t, ...props }: Record<string, unknown>) => <div {...props} />,
  },
}));

/** Whether the three picker buttons take the pointer, as they do while they are shown. */
function pickersShown(): boolean {
  const group = screen.getByRole("button", { name: "Add tag" }).parentElement!;
  return group.style.pointerEvents === "auto";
}

describe("the note's add buttons from the keyboard", () => {
  async function renderActions() {
    const t = await createTestWorkspace();
    const noteId = createNote(t.actions, "<p>Plans</p>");
    await renderInWorkspace(t, <EntryDetailsActions entryId={noteId} />, { entryId: noteId });
    return screen.getByRole("button", { name: "Add relation" });
  }

  test("pressing the plus shows the pickers until it is pressed again", async () => {
    const plus = await renderActions();
    expect(pickersShown()).toBe(false);
    expect(plus.getAttribute("aria-expanded")).toBe("false");
    await act(async () => fireEvent.click(plus));
    expect(pickersShown()).toBe(true);
    expect(plus.getAttribute("aria-expanded")).toBe("true");
    await act(async () => fireEvent.click(plus));
    expect(pickersShown()).toBe(false);
  });

  test.each(["Add relation", "Add tag", "Add to Collection", "Add to Todo Item"])(
    "focus on %s shows the pickers; focus leaving the group hides them",
    async (name) => {
      await renderActions();
      const target = screen.getByRole("button", { name });
      await act(async () => fireEvent.focus(target));
      expect(pickersShown()).toBe(true);
      await act(async () => fireEvent.blur(target, { relatedTarget: document.body }));
      expect(pickersShown()).toBe(false);
    },
  );

  test("focus moving between the buttons of the group keeps them shown", async () => {
    const plus = await renderActions();
    await act(async () => fireEvent.focus(plus));
    await act(async () => fireEvent.blur(plus, { relatedTarget: screen.getByRole("button", { name: "Add tag" }) }));
    expect(pickersShown()).toBe(true);
  });
});

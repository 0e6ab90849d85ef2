import { workspaceActions } from "@sundew/shared-model";
import { act, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { createNote, createTestWorkspace, renderInWorkspace, TEST_USER, type TestWorkspace } from "@/test-support/workspace";
import { useNoteFilter } from "./note-filter-store";
import { NOTES_PER_SCAN, useFilteredNoteIds } from "./use-filtered-note-ids";

vi.mock("@/state/use-current-user", () => ({ useCurrentUser: () => ({ id: "user_me" }) }));

/** The hook's ids as the page sees them, and a button that asks for `step` more. */
function Probe({ wanted, step }: { wanted: number; step: number }) {
  const [asked, setAsked] = useState(wanted);
  const ids = useFilteredNoteIds(asked);
  return (
    <>
      <output data-testid="ids">{ids.join(",")}</output>
      <button onClick={() => setAsked((n) => n + step)}>more</button>
    </>
  );
}

const shownIds = () => {
  const text = screen.getByTestId("ids").textContent ?? "";
  return text === "" ? [] : text.split(",");
};

/** `count` notes by `creator`, made oldest first; returns their ids newest first, as the list orders them. */
function notesBy(fixture: TestWorkspace, creator: string, count: number): string[] {
  const actions = creator === TEST_USER ? fixture.actions : workspaceActions({ clerkUserId: creator, workspace: fixture.workspace, loadAs: fixture.me });
  return Array.from({ length: count }, (_, i) => createNote(actions, `<p>${creator} ${i}</p>`)).reverse();
}

describe("useFilteredNoteIds", () => {
  it("reads a slice of notes at a time until it has the number asked for", async () => {
    const fixture = await createTestWorkspace();
    const mine = notesBy(fixture, TEST_USER, NOTES_PER_SCAN * 2 + 20);
    await renderInWorkspace(fixture, <Probe wanted={10} step={NOTES_PER_SCAN} />);
    // The first slice holds more than asked; the rest of the workspace is not read.
    await waitFor(() => expect(shownIds()).toEqual(mine.slice(0, NOTES_PER_SCAN)));

    await act(async () => screen.getByRole("button", { name: "more" }).click());
    await waitFor(() => expect(shownIds()).toEqual(mine.slice(0, NOTES_PER_SCAN * 2)));
    await act(async () => screen.getByRole("button", { name: "more" }).click());
    await waitFor(() => expect(shownIds()).toEqual(mine));
  });

  it("reads on past slices without any of the user's notes, and stops at the end of the workspace", async () => {
    const fixture = await createTestWorkspace();
    const older = notesBy(fixture, TEST_USER, 2);
    notesBy(fixture, "user_other", NOTES_PER_SCAN + 30);
    const newer = notesBy(fixture, TEST_USER, 1);
    await renderInWorkspace(fixture, <Probe wanted={51} step={0} />);
    await waitFor(() => expect(shownIds()).toEqual([...newer, ...older]));
  });

  it("reads the tag lists once the tag filter is set, and lists the tagged notes", async () => {
    const fixture = await createTestWorkspace();
    const [tagged, plain] = notesBy(fixture, TEST_USER, 2);
    const tagId = fixture.actions.createNewTag({ name: "Work" });
    await fixture.actions.addTagToEntry({ tagId, entryId: tagged! });
    await renderInWorkspace(fixture, <Probe wanted={51} step={0} />);
    await waitFor(() => expect(shownIds()).toEqual([tagged, plain]));

    act(() => useNoteFilter.getState().toggleTag(fixture.workspace.$jazz.id, tagId));
    await waitFor(() => expect(shownIds()).toEqual([tagged]));
    act(() => useNoteFilter.getState().reset());
  });
});

import { act, cleanup, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NotesFilterView } from "./notes-filter-view";
import { createOpenNoteFirst, LIST_WAIT_MS } from "@/state/open-note-first";

// The tab's own logic, with the workspace's records and the pickers stood in for.
const state = vi.hoisted(() => ({
  openEntryId: undefined as string | undefined,
  noteIds: [] as string[],
  // The list's wait for the open note's editor is kept per page: each test is a fresh page.
  gate: null as unknown as ReturnType<typeof createOpenNoteFirst>,
}));
vi.mock("@/state/open-note-first", async (original) => {
  const actual = await original<typeof import("@/state/open-note-first")>();
  return { ...actual, useListMayLoad: (noteOpen: boolean) => state.gate.useListMayLoad(noteOpen) };
});
vi.mock("@/components/object-picker/workspace-search", () => ({ useOpenEntryId: () => state.openEntryId }));
vi.mock("@/state/use-current-workspace-id", () => ({ useCurrentWorkspaceId: () => "co_workspace" }));
vi.mock("@/components/tags", () => ({ TagSelector: ({ children }: { children: ReactNode }) => children }));
vi.mock("@/components/members/workspace-member-selector", () => ({
  WorkspaceMemberSelector: ({ children }: { children: ReactNode }) => children,
}));
vi.mock("jazz-tools/react", () => ({ useCoState: () => 1 }));
vi.mock("./use-filtered-note-ids", () => ({
  useFilteredNoteIds: () => state.noteIds,
  useWorkspaceNoteFilter: () => ({ tagIds: null, clerkUserIds: null }),
}));
vi.mock("./display-note-on-list", () => ({
  DisplayNoteOnList: ({ entryId }: { entryId: string }) => <div data-testid="card">{entryId}</div>,
}));

function renderTab() {
  render(<NotesFilterView />);
  return state.gate;
}

beforeEach(() => {
  state.openEntryId = undefined;
  state.noteIds = [];
  state.gate = createOpenNoteFirst(LIST_WAIT_MS);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the notes tab while it waits for the open note's editor", () => {
  it.each([
    // open note, listed notes, shown text
    ["a note is open: it waits", "co_note", [], "Loading notes...", null],
    ["no note is open, nothing listed", undefined, [], "No notes found.", "Loading notes..."],
    ["no note is open, notes listed", undefined, ["co_a", "co_b"], null, "No notes found."],
  ] as const)("%s", (_, openEntryId, noteIds, shown, absent) => {
    state.openEntryId = openEntryId;
    state.noteIds = [...noteIds];
    renderTab();
    if (shown) expect(screen.getByText(shown)).toBeTruthy();
    if (absent) expect(screen.queryByText(absent)).toBeNull();
    expect(screen.queryAllByTestId("card").map((card) => card.textContent)).toEqual(noteIds);
  });

  it("says it is loading until the editor exists, then shows the cards or that there are none", () => {
    state.openEntryId = "co_note";
    const gate = renderTab();
    expect(screen.getByRole("status").textContent).toBe("Loading notes...");
    expect(screen.queryByText("No notes found.")).toBeNull();
    act(() => gate.noteEditorCreated());
    expect(screen.queryByText("Loading notes...")).toBeNull();
    expect(screen.getByText("No notes found.")).toBeTruthy();
  });

  it("stops saying it is loading once the longest wait has passed without an editor", () => {
    vi.useFakeTimers();
    state.openEntryId = "co_note";
    state.noteIds = ["co_a"];
    renderTab();
    act(() => void vi.advanceTimersByTime(LIST_WAIT_MS - 1));
    expect(screen.getByText("Loading notes...")).toBeTruthy();
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.queryByText("Loading notes...")).toBeNull();
    expect(screen.getByTestId("card").textContent).toBe("co_a");
  });
});

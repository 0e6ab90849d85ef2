import { beforeEach, describe, expect, it } from "vitest";
import { filterNoteIds, filterOf, isFilterEmpty, memberFilterLabel, useNoteFilter, type ListedNote } from "./note-filter-store";

const me = "user_me";
const colleague = "user_colleague";
const notes: ListedNote[] = [
  { id: "n1", tagIds: ["t-work"], creatorClerkUserId: me },
  { id: "n2", tagIds: [], creatorClerkUserId: colleague },
  { id: "n3", tagIds: ["t-home", "t-work"], creatorClerkUserId: colleague },
  { id: "n4", tagIds: ["t-home"], creatorClerkUserId: me },
  { id: "n5", tagIds: [], creatorClerkUserId: "unknown" },
  { id: "n6", tagIds: [], creatorClerkUserId: "" },
];

describe("filterNoteIds", () => {
  it.each([
    ["an empty filter keeps only my notes, newest first", { tagIds: null, clerkUserIds: null }, ["n1", "n4"]],
    ["a tag keeps my notes linked to it", { tagIds: ["t-home"], clerkUserIds: null }, ["n4"]],
    ["any of several tags matches", { tagIds: ["t-home", "t-work"], clerkUserIds: null }, ["n1", "n4"]],
    ["an empty tag list keeps none", { tagIds: [], clerkUserIds: null }, []],
    ["only a colleague lists only the colleague's notes", { tagIds: null, clerkUserIds: [colleague] }, ["n2", "n3"]],
    ["every member lists every member's notes", { tagIds: null, clerkUserIds: [me, colleague] }, ["n1", "n2", "n3", "n4"]],
    ["an empty member list keeps none", { tagIds: null, clerkUserIds: [] }, []],
    ["tags and members both apply", { tagIds: ["t-work"], clerkUserIds: [colleague] }, ["n3"]],
  ])("%s", (_case, filter, expected) => {
    expect(filterNoteIds(notes, filter, me)).toEqual(expected);
  });
});

describe("memberFilterLabel", () => {
  it.each([
    [null, 3, "My notes"],
    [["a", "b", "c"], 3, "All notes"],
    [["a"], 3, "User filter (1)"],
    [[], 3, "User filter (0)"],
  ] as const)("%j of %i members reads %s", (ids, count, label) => {
    expect(memberFilterLabel(ids as string[] | null, count)).toBe(label);
  });
});

describe("useNoteFilter", () => {
  beforeEach(() => useNoteFilter.setState({ tagIds: null, clerkUserIds: null, workspaceId: null }));
  const state = () => useNoteFilter.getState();

  it("choosing a tag twice leaves an empty list, which is not an empty filter", () => {
    state().toggleTag("ws1", "t1");
    expect(filterOf(state(), "ws1").tagIds).toEqual(["t1"]);
    state().toggleTag("ws1", "t1");
    const filter = filterOf(state(), "ws1");
    expect(filter.tagIds).toEqual([]);
    expect(isFilterEmpty(filter)).toBe(false);
  });

  it("toggling appends at the end and removes wherever it is", () => {
    for (const id of ["a", "b", "c"]) state().toggleClerkUser("ws1", id);
    state().toggleClerkUser("ws1", "b");
    state().toggleClerkUser("ws1", "b");
    expect(filterOf(state(), "ws1").clerkUserIds).toEqual(["a", "c", "b"]);
  });

  it("reset sets both fields back to null", () => {
    state().toggleTag("ws1", "t1");
    state().toggleClerkUser("ws1", "u1");
    state().reset();
    expect(isFilterEmpty(filterOf(state(), "ws1"))).toBe(true);
  });

  it("another workspace sees an empty filter, and changing it there starts afresh", () => {
    state().toggleTag("ws1", "t1");
    expect(isFilterEmpty(filterOf(state(), "ws2"))).toBe(true);
    state().toggleClerkUser("ws2", "u1");
    expect(filterOf(state(), "ws2")).toEqual({ tagIds: null, clerkUserIds: ["u1"] });
    expect(isFilterEmpty(filterOf(state(), "ws1"))).toBe(true);
  });

  it("the filter survives going back to its own workspace", () => {
    state().toggleTag("ws1", "t1");
    filterOf(state(), "ws2");
    expect(filterOf(state(), "ws1").tagIds).toEqual(["t1"]);
  });
});

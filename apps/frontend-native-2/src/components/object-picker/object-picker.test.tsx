import { openObjectSearch, withoutParams, type ObjectParam } from "./workspace-search.ts";

describe("opening an object's dialog", () => {
  const before = { tagId: "t1", collectionId: "c1", questId: "q1", searchModal: "open", focus: "chat", menu: "hidden" };
  test.each<[ObjectParam, Record<string, unknown>]>([
    ["tagId", { tagId: "x", focus: "chat", menu: "hidden" }],
    ["collectionId", { collectionId: "x", focus: "chat", menu: "hidden" }],
    ["questId", { questId: "x", focus: "chat", menu: "hidden" }],
  ])("%s is set, the other two and searchModal removed, the rest kept", (param, after) => {
    expect(openObjectSearch(before, param, "x")).toEqual(after);
    expect(before.tagId).toBe("t1");
  });

  test("closing removes only the named parameter", () => {
    expect(withoutParams({ tagId: "t1", focus: "note" }, "tagId")).toEqual({ focus: "note" });
    expect(withoutParams({ focus: "note" }, "questId")).toEqual({ focus: "note" });
  });
});

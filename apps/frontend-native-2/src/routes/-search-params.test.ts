import { describe, expect, it } from "vitest";
import { WorkspaceCreateSearchParamsSchema, WorkspaceSearchParamsSchema } from "@/routes/-search-params";

describe("WorkspaceSearchParamsSchema", () => {
  it.each([
    ["no parameters", {}, {}],
    ["searchModal search, which opens nothing", { searchModal: "search" }, { searchModal: "search" }],
    [
      "every layout parameter",
      { mode: "focus", focus: "chat", menu: "sheet", menuTab: "todos" },
      { mode: "focus", focus: "chat", menu: "sheet", menuTab: "todos" },
    ],
    ["a parameter no schema names, which is dropped", { tagId: "co_zT", other: "x" }, { tagId: "co_zT" }],
  ])("accepts %s", (_case, search, parsed) => {
    expect(WorkspaceSearchParamsSchema.parse(search)).toEqual(parsed);
  });

  it.each([
    ["mode foo", { mode: "foo" }],
    ["searchModal close", { searchModal: "close" }],
    ["menu open", { menu: "open" }],
    ["a numeric chat id", { chatId: 7 }],
  ])("refuses %s", (_case, search) => {
    expect(WorkspaceSearchParamsSchema.safeParse(search).success).toBe(false);
  });
});

describe("WorkspaceCreateSearchParamsSchema", () => {
  it.each([
    [{}, true],
    [{ name: "Ada - personal", clerkId: "user_1" }, true],
    [{ name: 5 }, false],
  ])("%j valid: %s", (search, valid) => {
    expect(WorkspaceCreateSearchParamsSchema.safeParse(search).success).toBe(valid);
  });
});

import { describe, expect, it } from "vitest";
import { chooseWorkspaceStart } from "@/routes/-workspace-start";

const user = { userId: "user_1", displayName: "Ada" };

describe("chooseWorkspaceStart", () => {
  it.each([
    ["the latest workspace while the metadata lists it", "ws_b", ["ws_a", "ws_b"], { to: "/app/$workspaceId", workspaceId: "ws_b" }],
    ["the list when the latest is not listed", "ws_gone", ["ws_a"], { to: "/app/mgmt/workspace-select" }],
    ["the list when nothing is stored", null, ["ws_a"], { to: "/app/mgmt/workspace-select" }],
    [
      "the creation of a personal workspace when none is listed",
      "ws_gone",
      [],
      { to: "/app/mgmt/workspace-create", search: { clerkId: "user_1", name: "Ada - personal" } },
    ],
  ])("opens %s", (_case, latestWorkspaceId, jazzWorkspaceIds, expected) => {
    expect(chooseWorkspaceStart({ ...user, latestWorkspaceId, jazzWorkspaceIds })).toEqual(expected);
  });
});

import {
  clerkIdType,
  displayNameForUser,
  parseOrgPublicMetadata,
  parseUserPublicMetadata,
} from "../src/index.ts";

const invitation = { name: "Team", jazzWorkspaceId: "co_zW", invitedBy: "Ann" };

describe("parseUserPublicMetadata", () => {
  test.each([
    ["nothing", {}, { jazzWorkspaceIds: [], jazzWorkspaceInvitations: [] }],
    ["an empty id list", { jazzWorkspaceIds: [] }, { jazzWorkspaceIds: [], jazzWorkspaceInvitations: [] }],
    [
      "ids and invitations",
      { jazzWorkspaceIds: ["co_z1", "co_z2"], jazzWorkspaceInvitations: [invitation] },
      { jazzWorkspaceIds: ["co_z1", "co_z2"], jazzWorkspaceInvitations: [invitation] },
    ],
    [
      "one number among the ids (the invitations are judged on their own)",
      { jazzWorkspaceIds: ["co_z1", 2], jazzWorkspaceInvitations: [invitation] },
      { jazzWorkspaceIds: [], jazzWorkspaceInvitations: [invitation] },
    ],
    [
      "an invitation lacking invitedBy",
      { jazzWorkspaceIds: ["co_z1"], jazzWorkspaceInvitations: [invitation, { name: "x", jazzWorkspaceId: "y" }] },
      { jazzWorkspaceIds: ["co_z1"], jazzWorkspaceInvitations: [] },
    ],
    ["a null invitation", { jazzWorkspaceInvitations: [null] }, { jazzWorkspaceIds: [], jazzWorkspaceInvitations: [] }],
    ["ids that are no list", { jazzWorkspaceIds: "co_z1" }, { jazzWorkspaceIds: [], jazzWorkspaceInvitations: [] }],
  ])("%s", (_, metadata, expected) => {
    expect(parseUserPublicMetadata(metadata)).toEqual(expected);
  });

  test("invitation records keep their further fields", () => {
    const extended = { ...invitation, invitedAt: "2026-12-01" };
    expect(parseUserPublicMetadata({ jazzWorkspaceInvitations: [extended] }).jazzWorkspaceInvitations).toEqual([
      extended,
    ]);
  });
});

describe("parseOrgPublicMetadata", () => {
  test.each([
    ["missing metadata", undefined, []],
    ["null", null, []],
    ["a list of ids", { jazzWorkspaceIds: ["co_z1"] }, ["co_z1"]],
    ["a list with an object", { jazzWorkspaceIds: ["co_z1", {}] }, []],
  ])("%s", (_, metadata, ids) => {
    expect(parseOrgPublicMetadata(metadata)).toEqual({ jazzWorkspaceIds: ids });
  });
});

describe("clerkIdType", () => {
  test.each([
    ["user_2abc", "user"],
    ["org_2abc", "org"],
  ])("%s is a %s id", (id, type) => {
    expect(clerkIdType(id)).toBe(type);
  });

  test.each(["sess_2abc", "", "User_2abc", "organization_1"])("%j throws", (id) => {
    expect(() => clerkIdType(id)).toThrow("Invalid clerk Id");
  });
});

describe("displayNameForUser", () => {
  const email = { emailAddress: "mary_jane@example.com" };
  test.each([
    ["the user name first", { id: "user_1", username: "mj", fullName: "Mary Jane", primaryEmailAddress: email }, "mj"],
    ["the full name without a user name", { id: "user_1", username: "", fullName: "Mary J", primaryEmailAddress: email }, "Mary J"],
    ["a name from the e-mail address", { id: "user_1", username: null, fullName: null, primaryEmailAddress: email }, "Mary Jane"],
    ["the id without anything else", { id: "user_1", username: null, fullName: "", primaryEmailAddress: null }, "user_1"],
  ])("uses %s", (_, user, name) => {
    expect(displayNameForUser(user)).toBe(name);
  });
});

import { co } from "jazz-tools";
import { Chat, RECORD_VERSIONS, SundewWorkspaceMember } from "@sundew/jazz-schema";
import { act, fireEvent, screen } from "@testing-library/react";
import { Button } from "@/components/ui/button";
import { createTestWorkspace, renderInWorkspace, type TestWorkspace } from "@/test-support/workspace";
import { memberRows, UNKNOWN_CLERK_USER_ID, UNNAMED_MEMBER } from "./member-rows.ts";
import { idsToSelectAll, WorkspaceMemberSelector } from "./workspace-member-selector.tsx";

vi.mock("@/state/use-current-user", () => ({ useCurrentUser: () => ({ id: "user_me" }) }));

describe("memberRows", () => {
  const records = [
    { clerkId: "user_owner", jazzAccountId: "co_zOwner", name: "Olga" },
    { clerkId: "user_ann", jazzAccountId: "co_zAnn", name: "Ann" },
  ];
  it.each([
    [
      "the back end's account (admin) is never listed; the rest keep the group's order",
      [{ id: "co_zWorker", role: "admin" }, { id: "co_zAnn", role: "writer" }, { id: "co_zOwner", role: "writer" }],
      "user_owner",
      [
        { clerkUserId: "user_ann", jazzAccountId: "co_zAnn", name: "Ann", role: "member" },
        { clerkUserId: "user_owner", jazzAccountId: "co_zOwner", name: "Olga", role: "owner" },
      ],
    ],
    [
      "a group member without a member record is unnamed with an unknown user id",
      [{ id: "co_zStranger", role: "reader" }],
      "user_owner",
      [{ clerkUserId: UNKNOWN_CLERK_USER_ID, jazzAccountId: "co_zStranger", name: UNNAMED_MEMBER, role: "member" }],
    ],
    [
      "in a team workspace nobody is the owner",
      [{ id: "co_zOwner", role: "writer" }],
      "org_team",
      [{ clerkUserId: "user_owner", jazzAccountId: "co_zOwner", name: "Olga", role: "member" }],
    ],
  ])("%s", (_case, group, workspaceClerkId, expected) => {
    expect(memberRows(group, records, workspaceClerkId)).toEqual(expected);
  });

  it("a migrated member record without a sync account matches no group member", () => {
    const rows = memberRows([{ id: "co_zA", role: "writer" }], [{ clerkId: "user_old", jazzAccountId: "", name: "Old" }], "user_old");
    expect(rows).toEqual([{ clerkUserId: UNKNOWN_CLERK_USER_ID, jazzAccountId: "co_zA", name: UNNAMED_MEMBER, role: "member" }]);
  });
});

describe("idsToSelectAll", () => {
  it.each([
    ["nothing selected: every member", ["a", "b", "c"], [], ["a", "b", "c"]],
    ["some selected: only the others, in list order", ["a", "b", "c"], ["b"], ["a", "c"]],
    ["all selected: nothing, so nobody is unselected", ["a", "b"], ["b", "a"], []],
  ])("%s", (_case, listed, selected, expected) => {
    expect(idsToSelectAll(listed, selected)).toEqual(expected);
  });
});

describe("WorkspaceMemberSelector", () => {
  let t: TestWorkspace;
  beforeEach(async () => {
    t = await createTestWorkspace();
  });

  function addMember(clerkId: string, name: string, deleted = false) {
    const owner = t.workspace.$jazz.owner;
    const members = t.workspace.members;
    if (!members.$isLoaded) throw new Error("members did not load");
    members.$jazz.set(
      clerkId,
      SundewWorkspaceMember.create(
        {
          version: RECORD_VERSIONS.SundewWorkspaceMember,
          deleted,
          name,
          clerkId,
          jazzAccountId: "",
          profile: co.richText().create("<p></p>", owner),
          chats: co.list(Chat).create([], owner),
        },
        owner,
      ),
    );
  }

  async function renderSelector(selected: string[] = []) {
    const onSelect = vi.fn<(id: string) => void>();
    await renderInWorkspace(
      t,
      <WorkspaceMemberSelector onSelect={onSelect} selectedClerkUserIds={selected}>
        <Button>Authors</Button>
      </WorkspaceMemberSelector>,
    );
    return onSelect;
  }

  it("renders no trigger when the workspace has a single live member", async () => {
    addMember("user_me", "Me");
    addMember("user_gone", "Gone", true);
    await renderSelector();
    expect(screen.queryByRole("button", { name: "Authors" })).toBeNull();
  });

  it("lists the live members, marks the current user and the selected, and reports a chosen member", async () => {
    addMember("user_me", "Me");
    addMember("user_ann", "Ann");
    addMember("user_gone", "Gone", true);
    const onSelect = await renderSelector(["user_ann"]);
    await act(async () => fireEvent.click(await screen.findByRole("button", { name: "Authors" })));
    const options = screen.getAllByRole("option");
    expect(options.map((o) => o.textContent)).toEqual(["Select All", "Me (me)", "Ann"]);
    expect(options[2]!.querySelector("svg")).toBeTruthy();
    expect(options[1]!.querySelector("svg")).toBeNull();
    fireEvent.click(options[2]!);
    expect(onSelect.mock.calls).toEqual([["user_ann"]]);
    expect(screen.getByPlaceholderText("Search members...")).toBeTruthy();
  });

  it('"Select All" reports only the members not selected yet', async () => {
    addMember("user_me", "Me");
    addMember("user_ann", "Ann");
    addMember("user_bob", "Bob");
    const onSelect = await renderSelector(["user_ann"]);
    await act(async () => fireEvent.click(await screen.findByRole("button", { name: "Authors" })));
    fireEvent.click(screen.getByRole("option", { name: "Select All" }));
    expect(onSelect.mock.calls).toEqual([["user_me"], ["user_bob"]]);
  });

  it('shows "No member found" when the search matches nobody', async () => {
    addMember("user_me", "Me");
    addMember("user_ann", "Ann");
    await renderSelector();
    await act(async () => fireEvent.click(await screen.findByRole("button", { name: "Authors" })));
    fireEvent.change(screen.getByPlaceholderText("Search members..."), { target: { value: "zzzz" } });
    expect(await screen.findByText("No member found")).toBeTruthy();
  });
});

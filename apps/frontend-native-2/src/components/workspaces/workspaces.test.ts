import { createWorkspaceRecord, SundewAccount, SundewWorkspace } from "@sundew/jazz-schema";
import { resultError, resultOk, type Result } from "@sundew/utils";
import { Group, type Account } from "jazz-tools";
import { createJazzTestAccount, setupJazzTestSync } from "jazz-tools/testing";
import { loadWorkspace, LOAD_WORKSPACE_RETRIES } from "./load-workspace.ts";
import { dedupeWorkspaces, syncWorkspaces, workspaceIdsOf, type RootWorkspaces } from "./sync-workspaces.ts";
import { splitWorkspaceLists } from "./workspace-lists.ts";
import { WorkspaceFormSchema } from "./workspace-form-schema.ts";

let me: SundewAccount;
let backEnd: Account;

beforeEach(async () => {
  await setupJazzTestSync();
  backEnd = await createJazzTestAccount();
  me = await createJazzTestAccount({ isCurrentActiveAccount: true, AccountSchema: SundewAccount });
});

afterEach(() => {
  vi.restoreAllMocks();
});

/** A workspace of the back end's that `me` may read (or not). */
function backEndWorkspace(name: string, clerkId = "user_me", { readable = true } = {}) {
  const group = Group.create({ owner: backEnd });
  if (readable) group.addMember(me, "writer");
  return { workspace: createWorkspaceRecord(group, { name, clerkId }), group };
}

async function myWorkspaces(): Promise<RootWorkspaces> {
  const loaded = await me.$jazz.ensureLoaded({ resolve: { root: { workspaces: { $each: { $onError: "catch" } } } } });
  return loaded.root.workspaces;
}

describe("loadWorkspace", () => {
  it("loads a workspace the account can read at the first attempt", async () => {
    const { workspace } = backEndWorkspace("Home");
    const load = vi.spyOn(SundewWorkspace, "load");
    const outcome = await loadWorkspace(me)(workspace.$jazz.id);
    expect(outcome.error).toBeNull();
    expect(outcome.result?.name).toBe("Home");
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("keeps trying until a workspace shared a moment later becomes readable", async () => {
    const { workspace, group } = backEndWorkspace("Shared later", "user_other", { readable: false });
    const realLoad = SundewWorkspace.load.bind(SundewWorkspace);
    let attempts = 0;
    vi.spyOn(SundewWorkspace, "load").mockImplementation(async (...args) => {
      attempts += 1;
      if (attempts === 3) group.addMember(me, "reader");
      return realLoad(...args);
    });
    const outcome = await loadWorkspace(me)(workspace.$jazz.id);
    expect(outcome.error).toBeNull();
    expect(outcome.result?.name).toBe("Shared later");
    expect(attempts).toBeGreaterThanOrEqual(3);
  });

  it.each([
    ["never becomes readable", () => Promise.resolve({ $isLoaded: false }), "Workspace not found"],
    ["keeps throwing", () => Promise.reject(new Error("socket closed")), "socket closed"],
  ])("gives up after 21 attempts on a workspace that %s", async (_case, attempt, message) => {
    const load = vi.spyOn(SundewWorkspace, "load").mockImplementation(attempt as never);
    const outcome = await loadWorkspace(me)("co_zMissing");
    expect(outcome.result).toBeNull();
    expect(outcome.error?.message).toBe(message);
    expect(load).toHaveBeenCalledTimes(LOAD_WORKSPACE_RETRIES + 1);
  });
});

describe("splitWorkspaceLists", () => {
  const ws = (id: string, clerkId: string) => ({ $isLoaded: true as const, clerkId, $jazz: { id } });
  it.each([
    ["own personal workspaces are mine", [ws("a", "user_me"), ws("b", "user_me")], ["a", "b"], []],
    ["another user's are shared with me", [ws("a", "user_other")], [], ["a"]],
    ["team workspaces are listed nowhere", [ws("a", "org_team"), ws("b", "user_me")], ["b"], []],
    ["one with an invalid owner id is skipped, not failing the list", [ws("a", "sess_x"), ws("b", "user_me"), ws("c", "user_x")], ["b"], ["c"]],
    ["entries that did not load are skipped", [{ $isLoaded: false as const }, null, ws("b", "user_me")], ["b"], []],
  ])("%s", (_case, workspaces, mine, shared) => {
    const lists = splitWorkspaceLists(workspaces as Array<ReturnType<typeof ws> | null>, "user_me");
    expect(lists.mine.map((w) => w.$jazz.id)).toEqual(mine);
    expect(lists.shared.map((w) => w.$jazz.id)).toEqual(shared);
  });
});

describe("syncWorkspaces", () => {
  it("links the listed workspaces the root lacks, in order, and skips one that does not load", async () => {
    const a = backEndWorkspace("A").workspace;
    const b = backEndWorkspace("B").workspace;
    const team = backEndWorkspace("Team", "org_team").workspace;
    const hidden = backEndWorkspace("Hidden", "user_other", { readable: false }).workspace;
    const workspaces = await myWorkspaces();
    workspaces.$jazz.push(a);
    const tried: string[] = [];
    const load = async (id: string): Promise<Result<SundewWorkspace>> => {
      tried.push(id);
      const workspace = await SundewWorkspace.load(id, { loadAs: me });
      return workspace.$isLoaded ? resultOk(workspace) : resultError("Workspace not found");
    };
    await syncWorkspaces({
      workspaces,
      userWorkspaceIds: [a.$jazz.id, hidden.$jazz.id, b.$jazz.id],
      organizationWorkspaceIds: [[team.$jazz.id]],
      load,
    });
    expect(tried).toEqual([hidden.$jazz.id, b.$jazz.id, team.$jazz.id]);
    expect(workspaceIdsOf(workspaces)).toEqual([a.$jazz.id, b.$jazz.id, team.$jazz.id]);
  });

  it("ends with each workspace once when the metadata lists one twice or in both the user's and an organization's", async () => {
    const a = backEndWorkspace("A").workspace;
    const b = backEndWorkspace("B").workspace;
    const workspaces = await myWorkspaces();
    const load = async (id: string) => resultOk((await SundewWorkspace.load(id, { loadAs: me })) as SundewWorkspace);
    await syncWorkspaces({
      workspaces,
      userWorkspaceIds: [a.$jazz.id, b.$jazz.id, a.$jazz.id],
      organizationWorkspaceIds: [[b.$jazz.id]],
      load,
    });
    expect(workspaceIdsOf(workspaces)).toEqual([a.$jazz.id, b.$jazz.id]);
  });

  it("removes duplicates already in the root, keeping each at its first place", async () => {
    const [a, b, c] = ["A", "B", "C"].map((name) => backEndWorkspace(name).workspace);
    const workspaces = await myWorkspaces();
    workspaces.$jazz.push(b, a, b, c, a);
    expect(dedupeWorkspaces(workspaces)).toBe(true);
    expect(workspaceIdsOf(workspaces)).toEqual([b.$jazz.id, a.$jazz.id, c.$jazz.id]);
    expect(dedupeWorkspaces(workspaces)).toBe(false);
  });
});

describe("WorkspaceFormSchema", () => {
  it.each([
    ["an empty name", "", "Workspace name is required"],
    ["a name of 101 characters", "x".repeat(101), "Workspace name is too long"],
    ["100 characters counted in UTF-16 code units, one of them an emoji", "😀" + "x".repeat(99), "Workspace name is too long"],
  ])("refuses %s", (_case, name, message) => {
    const parsed = WorkspaceFormSchema.safeParse({ name });
    expect(parsed.success).toBe(false);
    expect(parsed.error?.issues[0]?.message).toBe(message);
  });

  it.each([["one character", "x"], ["100 characters", "x".repeat(100)], ["only spaces", "   "]])("accepts %s", (_case, name) => {
    expect(WorkspaceFormSchema.safeParse({ name }).success).toBe(true);
  });
});

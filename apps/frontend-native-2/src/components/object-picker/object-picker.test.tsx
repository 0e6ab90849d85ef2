import { screen } from "@testing-library/react";
import { CollectionSelector } from "@/components/collections/collection-selector";
import { QuestSelector } from "@/components/quests/quest-selector";
import { TagSelector } from "@/components/tags/tag-selector";
import { Button } from "@/components/ui/button";
import { createTestWorkspace, current, renderInWorkspace } from "./test-support.tsx";
import { openObjectSearch, withoutParams, type ObjectParam } from "./workspace-search.ts";

vi.mock("@/state/workspace-actions", async () => (await import("./test-support.tsx")).workspaceActionsModule);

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

describe("pickers before the workspace operations are loaded", () => {
  test.each([
    ["tag", (trigger: React.ReactNode) => <TagSelector onSelect={() => {}} selectedTags={[]}>{trigger}</TagSelector>],
    [
      "collection",
      (trigger: React.ReactNode) => (
        <CollectionSelector onSelect={() => {}} selectedCollections={[]}>
          {trigger}
        </CollectionSelector>
      ),
    ],
    ["todo item", (trigger: React.ReactNode) => <QuestSelector onSelect={() => {}} selectedQuests={[]}>{trigger}</QuestSelector>],
  ])("the %s picker renders nothing, not even its trigger", async (_kind, picker) => {
    const t = await createTestWorkspace();
    current.actions = undefined;
    await renderInWorkspace(t, picker(<Button>Open picker</Button>));
    expect(screen.queryByRole("button", { name: "Open picker" })).toBeNull();
    expect(screen.queryByText("Open picker")).toBeNull();
  });
});

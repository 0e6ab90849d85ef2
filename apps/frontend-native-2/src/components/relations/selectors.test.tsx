import { screen } from "@testing-library/react";
import { Button } from "@/components/ui/button";
import { createTestWorkspace, current, renderInWorkspace } from "@/test-support/workspace";
import { CollectionSelector } from "./collection-selector.tsx";
import { QuestSelector } from "./quest-selector.tsx";
import { TagSelector } from "./tag-selector.tsx";

vi.mock("@/state/workspace-actions", async () => (await import("@/test-support/workspace")).workspaceActionsModule);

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

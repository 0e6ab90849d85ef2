import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { Button } from "@/components/ui/button";
import { createTestWorkspace, renderInWorkspace } from "@/test-support/workspace";
import { ObjectDialog } from "./object-dialog.tsx";
import { useWorkspaceNavigation } from "./workspace-search.ts";

function Opener() {
  const { openObject } = useWorkspaceNavigation();
  return (
    <>
      <Button onClick={() => void openObject("tagId", "t1")}>Open the tag</Button>
      <Button>Elsewhere</Button>
      <ObjectDialog param="tagId" description="A tag" header={() => "Tag"} body={() => <input aria-label="Inside" />} />
    </>
  );
}

describe("focus around an object's dialog", () => {
  test("the dialog opened through the address takes the focus and gives it back to its opener when closed", async () => {
    const route = await renderInWorkspace(await createTestWorkspace(), <Opener />);
    const opener = screen.getByRole("button", { name: "Open the tag" });
    opener.focus();
    await act(async () => fireEvent.click(opener));
    const dialog = await screen.findByRole("dialog");
    await waitFor(() => expect(dialog.contains(document.activeElement)).toBe(true));
    await act(async () => fireEvent.keyDown(document.activeElement!, { key: "Escape", code: "Escape" }));
    await waitFor(() => expect(route.search()).toEqual({}));
    await waitFor(() => expect(document.activeElement).toBe(opener));
  });
});

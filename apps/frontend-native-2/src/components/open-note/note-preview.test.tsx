import { screen, waitFor } from "@testing-library/react";
import { createNote, createTestWorkspace, renderInWorkspace } from "@/test-support/workspace";
import { NotePreview } from "./note-preview";

describe("the open-note preview", () => {
  it("shows a member's image as a link to its address and loads nothing from it", async () => {
    const t = await createTestWorkspace();
    const tracker = "https://tracker.example/p.gif?reader=who";
    const noteId = createNote(t.actions, `<h1>Trip</h1><p>Photos below</p><img src="${tracker}" alt="beach"><p>End</p>`);
    await renderInWorkspace(t, <NotePreview noteId={noteId} />);
    const link = await screen.findByRole("link", { name: "beach" });
    expect(link.getAttribute("href")).toBe(tracker);
    expect(link.getAttribute("target")).toBe("_blank");
    await waitFor(() => expect(screen.getByText("End")).toBeTruthy());
    expect(document.querySelector("img, picture, source, [src], [srcset]")).toBeNull();
  });
});

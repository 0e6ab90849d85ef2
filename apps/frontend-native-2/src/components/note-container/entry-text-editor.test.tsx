import type { UploadFunction, WorkspaceActions } from "@sundew/shared-model";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { screen, waitFor } from "@testing-library/react";
import { Entry } from "@sundew/jazz-schema";
import { createNote, createTestWorkspace, current, renderInWorkspace } from "@/test-support/workspace";
import { EntryTextEditor } from "./entry-text-editor";

// The workspace's actions as the editor finds them: none yet, and a load that the test settles.
const actionsLoad = vi.hoisted(() => ({ calls: 0, settle: (_actions: WorkspaceActions) => {}, promise: null as Promise<WorkspaceActions> | null }));
vi.mock("@/state/workspace-actions", () => ({
  useWorkspaceActions: () => current.actions,
  useLoadWorkspaceActions: () => () => {
    actionsLoad.calls += 1;
    return (actionsLoad.promise ??= new Promise<WorkspaceActions>((resolve) => (actionsLoad.settle = resolve)));
  },
}));
// The editor itself stands in: what matters is that it is drawn and what it is given to upload with.
const drawn = vi.hoisted(() => ({ uploadFile: null as UploadFunction | null }));
vi.mock("@/components/editor", () => ({
  CoRichTextEditor: ({ textId, uploadFile }: { textId: string; uploadFile: UploadFunction }) => {
    drawn.uploadFile = uploadFile;
    return <div data-testid="editor">{textId}</div>;
  },
}));
vi.mock("./entry-settings-dropdown", () => ({ EntrySettingsDropdown: () => null }));

describe("the note's editor and the workspace's actions", () => {
  it("draws the editor before the actions have loaded; a file dropped then waits for them and joins the note", async () => {
    const t = await createTestWorkspace();
    const noteId = createNote(t.actions, "<p>Dropped into</p>");
    const uploaded: File[] = [];
    const actions: WorkspaceActions = {
      ...t.actions,
      uploadFile: (args) => {
        const upload = t.actions.uploadFile(args);
        return (file, onProgress) => {
          uploaded.push(file);
          return upload(file, onProgress);
        };
      },
    };
    current.actions = undefined;
    const client = new QueryClient();
    await renderInWorkspace(
      t,
      <QueryClientProvider client={client}>
        <EntryTextEditor entryId={noteId} placeholder="" onKeydown={() => {}} autofocus={null} />
      </QueryClientProvider>,
      { entryId: noteId },
    );
    await screen.findByTestId("editor");
    expect(actionsLoad.calls).toBe(0);

    const file = new File(["bytes"], "notes.txt", { type: "text/plain" });
    const upload = drawn.uploadFile!(file);
    await waitFor(() => expect(actionsLoad.calls).toBe(1));
    expect(uploaded).toEqual([]);
    actionsLoad.settle(actions);
    await expect(upload).resolves.toMatch(/^co_/);
    expect(uploaded).toEqual([file]);
    const note = await Entry.load(noteId, { resolve: { attachments: true }, loadAs: t.me });
    expect(note.$isLoaded && note.attachments.length).toBe(1);
  });
});

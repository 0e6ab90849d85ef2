import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { Entry } from "@sundew/jazz-schema";
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { createNote, createTestWorkspace, renderInWorkspace, type TestWorkspace } from "@/test-support/workspace";
import type { NoteObjInIndex, NoteSearch } from "./note-search";
import { fuzzyIndexKey } from "./note-search-index";
import { OpenNoteDialog } from "./open-note-dialog";

/** The dialog open in a workspace of two notes, the older one titled "Old harbour". */
async function openDialog(t: TestWorkspace, queryClient = new QueryClient()) {
  const older = createNote(t.actions, "<h1>Old harbour</h1><p>Boats</p>");
  createNote(t.actions, "<h1>New garden</h1><p>Roses</p>");
  const route = await renderInWorkspace(
    t,
    <QueryClientProvider client={queryClient}>
      <OpenNoteDialog />
    </QueryClientProvider>,
    { search: "?searchModal=open" },
  );
  return { older, route, queryClient, input: await screen.findByPlaceholderText("Select note") };
}

const rowTitles = () => screen.queryAllByRole("option").map((row) => row.textContent);

describe("the open-note dialog", () => {
  it("draws its input first and its rows only once the page has drawn a frame", async () => {
    const frames: FrameRequestCallback[] = [];
    const requestFrame = vi.spyOn(window, "requestAnimationFrame").mockImplementation((run) => frames.push(run));
    try {
      const t = await createTestWorkspace();
      const { queryClient } = await openDialog(t);
      await waitFor(() => expect(queryClient.getQueryData(fuzzyIndexKey(t.workspace.$jazz.id))).toBeDefined());
      expect(rowTitles()).toEqual([]);
      expect(screen.queryByText("Loading...")).toBeNull();
      await act(async () => frames.splice(0).forEach((run) => run(performance.now())));
      await waitFor(() => expect(rowTitles()).toEqual(["New garden", "Old harbour"]));
    } finally {
      requestFrame.mockRestore();
    }
  });

  it('shows how many notes the build has read under "Loading...", and the rows once it is built', async () => {
    const load = Entry.load.bind(Entry);
    let release = () => undefined as void;
    const held = new Promise<void>((resolve) => (release = resolve));
    // The second note the build reads is held back until released.
    let loads = 0;
    const spy = vi.spyOn(Entry, "load").mockImplementation(async (...args: Parameters<typeof Entry.load>) => {
      if (++loads === 2) await held;
      return load(...args);
    });
    try {
      const t = await createTestWorkspace();
      await openDialog(t);
      const bar = await screen.findByRole("progressbar", { name: "Loading..." });
      expect([bar.getAttribute("aria-valuenow"), bar.getAttribute("aria-valuemax")]).toEqual(["1", "2"]);
      release();
      await waitFor(() => expect(rowTitles()).toEqual(["New garden", "Old harbour"]));
      expect(screen.queryByRole("progressbar")).toBeNull();
      expect(screen.queryByText("Loading...")).toBeNull();
    } finally {
      spy.mockRestore();
    }
  });

  it('while a search over the titles alone finds nothing, shows "Loading..." rather than no results, until the whole search answers', async () => {
    const t = await createTestWorkspace();
    const queryClient = new QueryClient();
    const key = fuzzyIndexKey(t.workspace.$jazz.id);
    // The older note, once the dialog's workspace holds it.
    let harbour: NoteObjInIndex[] = [];
    const titles: NoteSearch = Object.assign((text: string) => (text === "" ? harbour : Promise.resolve(text === "harbour" ? harbour : [])), { partial: true });
    queryClient.setQueryData(key, () => titles);
    const { input, older } = await openDialog(t, queryClient);
    harbour = [{ id: older, title: "Old harbour", content: "" }];
    fireEvent.change(input, { target: { value: "boats" } });
    await screen.findByText("Loading...");
    expect(screen.queryByText(/No results found/)).toBeNull();
    fireEvent.change(input, { target: { value: "harbour" } });
    await waitFor(() => expect(rowTitles()).toEqual(["Old harbour"]));
    fireEvent.change(input, { target: { value: "tulips" } });
    await screen.findByText("Loading...");
    act(() => void queryClient.setQueryData(key, () => (text: string) => (text === "" ? harbour : Promise.resolve([]))));
    await screen.findByText('No results found for "tulips".');
    expect(screen.queryByText("Loading...")).toBeNull();
  });

  it.each([
    { how: "Enter", path: (t: TestWorkspace, older: string) => `/app/${t.workspace.$jazz.id}/${older}` },
    { how: "Escape", path: (t: TestWorkspace) => `/app/${t.workspace.$jazz.id}/none` },
  ])("finds a typed title; $how closes the dialog", async ({ how, path }) => {
    const t = await createTestWorkspace();
    const { older, route, input } = await openDialog(t);
    fireEvent.change(input, { target: { value: "harbour" } });
    await waitFor(() => expect(rowTitles()).toEqual(["Old harbour"]));
    fireEvent.keyDown(input, { key: how });
    await waitFor(() => expect(route.search().searchModal).toBeUndefined());
    expect(route.path()).toBe(path(t, older));
    await waitFor(() => expect(screen.queryByPlaceholderText("Select note")).toBeNull());
  });
});

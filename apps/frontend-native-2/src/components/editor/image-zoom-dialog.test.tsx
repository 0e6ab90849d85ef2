import { RECORD_VERSIONS, SdImage } from "@sundew/jazz-schema";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { co, type Account } from "jazz-tools";
import { JazzTestProvider } from "jazz-tools/react/testing";
import { ImageRenderer } from "./attachment-views.tsx";
import { twoDevices } from "./editor-test-support.tsx";
import { zoomIn, zoomLabel, zoomOut } from "./image-zoom-dialog.tsx";

// Each case starts a sync server and accounts; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

/** The zooms that pressing a button `times` times gives, starting at 1. */
function presses(step: (zoom: number) => number, times: number): string[] {
  const shown: string[] = [];
  let zoom = 1;
  for (let i = 0; i < times; i++) shown.push(zoomLabel((zoom = step(zoom))));
  return shown;
}

describe("zoom steps", () => {
  it.each([
    ["zooming in stops at 300%", zoomIn, 10, ["125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%", "300%", "300%"]],
    ["zooming out stops at 50%", zoomOut, 4, ["75%", "50%", "50%", "50%"]],
  ])("%s", (_name, step, times, shown) => {
    expect(presses(step, times)).toEqual(shown);
  });

  it.each([
    [1, "100%"],
    [0.5, "50%"],
    [1 / 3, "33%"],
    [2.005, "201%"],
  ])("%s is shown as %s", (zoom, label) => {
    expect(zoomLabel(zoom)).toBe(label);
  });
});

const PIXELS = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 1, 2, 3, 4]);

/** An image attachment whose full-size stream holds `PIXELS`. */
async function imageAttachment(me: Account) {
  const original = await co.fileStream().createFromArrayBuffer(PIXELS.buffer as ArrayBuffer, "image/png", "harbour.png", { owner: me });
  const content = co.image().create({ original, originalSize: [800, 600], progressive: false }, me);
  return SdImage.create(
    { version: RECORD_VERSIONS.SdImage, kind: "image", fileName: "harbour.png", fileContentType: "image/png", content },
    me,
  );
}

describe("the zoom dialog of an image attachment", () => {
  let created: string[] = [];
  let revoked: string[] = [];
  beforeEach(() => {
    created = [];
    revoked = [];
    let next = 0;
    vi.spyOn(URL, "createObjectURL").mockImplementation(() => {
      const url = `blob:app://localhost/full-${next++}`;
      created.push(url);
      return url;
    });
    vi.spyOn(URL, "revokeObjectURL").mockImplementation((url) => void revoked.push(url));
  });
  afterEach(() => vi.restoreAllMocks());

  async function showImage() {
    const { me } = await twoDevices();
    const image = await imageAttachment(me);
    const view = render(
      <JazzTestProvider account={me}>
        <ImageRenderer imageId={image.$jazz.id} />
      </JazzTestProvider>,
    );
    const zoom = await screen.findByRole("button", { name: "Zoom image" });
    return { view, zoom };
  }

  it("opens full size, titled by the file name, and zooms between 50% and 300%", async () => {
    const { zoom } = await showImage();
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(zoom);
    // The full-size stream loads after the dialog opens.
    expect(screen.getByText("Loading full image...")).toBeTruthy();

    const dialog = await screen.findByRole("dialog", { name: "harbour.png" });
    expect(dialog.getAttribute("aria-describedby")).toBeTruthy();
    expect(document.getElementById(dialog.getAttribute("aria-describedby")!)?.textContent).toBe("Zoomed view of file harbour.png");
    const full = await within(dialog).findByRole("img", { name: "harbour.png" });
    // The inline image makes URLs of its own; the dialog shows one made from the full-size stream.
    expect(created).toContain(full.getAttribute("src"));
    const level = within(dialog).getByTestId("zoom-level");
    expect(level.textContent).toBe("100%");

    const zoomInButton = within(dialog).getByRole("button", { name: "Zoom in" });
    for (let i = 0; i < 9; i++) fireEvent.click(zoomInButton);
    expect(level.textContent).toBe("300%");
    const zoomOutButton = within(dialog).getByRole("button", { name: "Zoom out" });
    for (let i = 0; i < 11; i++) fireEvent.click(zoomOutButton);
    expect(level.textContent).toBe("50%");
  });

  it("loads the full image once per view, resets the zoom on closing and revokes the URL when it goes", async () => {
    const { view, zoom } = await showImage();
    fireEvent.click(zoom);
    let dialog = await screen.findByRole("dialog");
    const src = (await within(dialog).findByRole("img", { name: "harbour.png" })).getAttribute("src");
    const madeBefore = created.length;
    fireEvent.click(within(dialog).getByRole("button", { name: "Zoom in" }));
    expect(within(dialog).getByTestId("zoom-level").textContent).toBe("125%");

    fireEvent.keyDown(dialog, { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    fireEvent.click(zoom);
    dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByTestId("zoom-level").textContent).toBe("100%");
    expect(within(dialog).getByRole("img", { name: "harbour.png" }).getAttribute("src")).toBe(src);
    expect(created).toHaveLength(madeBefore);

    expect(revoked).not.toContain(src);
    act(() => view.unmount());
    expect(revoked).toContain(src);
  });
});

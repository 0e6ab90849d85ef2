import { RECORD_VERSIONS, SdFile } from "@sundew/jazz-schema";
import type { LogRecord } from "@logtape/logtape";
import { messageOf, startLogCapture, stopLogCapture } from "@sundew/utils/testing";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { co } from "jazz-tools";
import { JazzTestProvider } from "jazz-tools/react/testing";
import {
  FileArchiveIcon,
  FileAudioIcon,
  FileCodeIcon,
  FileIcon,
  FileSpreadsheetIcon,
  FileTextIcon,
  FileTypeIcon,
} from "lucide-react";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { fileTypeIcon } from "./attachment-views.tsx";
import { DisplyFile } from "./display-file.tsx";
import { richText, twoDevices } from "./editor-test-support.tsx";

const downloads = vi.hoisted(() => ({ saved: [] as { fileName: string; text: string }[], fail: false }));
vi.mock("@/downloads/download-file", () => ({
  downloadFile: async ({ fileName, content }: { fileName: string; content: Blob }) => {
    if (downloads.fail) throw new Error("disk full");
    downloads.saved.push({ fileName, text: await content.text() });
  },
}));

// Each case starts a sync server and accounts; on a busy machine that takes seconds.
vi.setConfig({ testTimeout: 30_000 });

describe("fileTypeIcon", () => {
  it.each([
    [undefined, FileIcon],
    ["", FileIcon],
    ["application/pdf", FileTypeIcon],
    ["text/csv", FileSpreadsheetIcon],
    ["application/vnd.ms-excel", FileSpreadsheetIcon],
    ["application/zip", FileArchiveIcon],
    ["audio/mpeg", FileAudioIcon],
    ["application/xml", FileCodeIcon],
    ["application/json", FileCodeIcon],
    ["text/plain", FileTextIcon],
    ["video/mp4", FileIcon],
  ])("%s", (contentType, icon) => {
    expect(fileTypeIcon(contentType)).toBe(icon);
  });
});

describe("DisplyFile", () => {
  const node = {} as ProseMirrorNode;

  it("an empty identifier is reported as invalid", () => {
    render(<DisplyFile node={node} fileId="" />);
    expect(screen.getByText("Something went wrong! The file id is invalid")).toBeTruthy();
  });

  it("a file attachment shows its name", async () => {
    const { me } = await twoDevices();
    const file = SdFile.create(
      {
        version: RECORD_VERSIONS.SdFile,
        kind: "file",
        fileName: "budget.csv",
        fileContentType: "text/csv",
        content: co.fileStream().create({ owner: me }),
      },
      me,
    );
    render(
      <JazzTestProvider account={me}>
        <DisplyFile node={node} fileId={file.$jazz.id} />
      </JazzTestProvider>,
    );
    expect(await screen.findByText("budget.csv")).toBeTruthy();
    expect(screen.getByTestId("file-type-icon").classList.contains("lucide-file-spreadsheet")).toBe(true);
  });

  it("an attachment the viewer may not read is not found", async () => {
    const { me, other } = await twoDevices();
    const secret = richText("<p>not an attachment of theirs</p>", me);
    await me.$jazz.waitForAllCoValuesSync();
    render(
      <JazzTestProvider account={other}>
        <DisplyFile node={node} fileId={secret.$jazz.id} />
      </JazzTestProvider>,
    );
    expect(screen.getByText("Locating file...")).toBeTruthy();
    expect(await screen.findByText("File not found", {}, { timeout: 10_000 })).toBeTruthy();
  });
});

describe("FileRenderer downloads", () => {
  const records: LogRecord[] = [];
  beforeEach(() => {
    startLogCapture(records);
    downloads.saved = [];
    downloads.fail = false;
  });
  afterEach(() => stopLogCapture());

  async function showFile() {
    const { me } = await twoDevices();
    const content = await co.fileStream().createFromArrayBuffer(new TextEncoder().encode("a,b\n1,2").buffer as ArrayBuffer, "text/csv", "budget.csv", { owner: me });
    const file = SdFile.create(
      { version: RECORD_VERSIONS.SdFile, kind: "file", fileName: "budget.csv", fileContentType: "text/csv", content },
      me,
    );
    render(
      <JazzTestProvider account={me}>
        <DisplyFile node={{} as ProseMirrorNode} fileId={file.$jazz.id} />
      </JazzTestProvider>,
    );
    return screen.findByRole("button", { name: "Download" });
  }

  it("saves the content under the file name, the button busy meanwhile", async () => {
    const button = await showFile();
    fireEvent.click(button);
    expect(button.hasAttribute("disabled")).toBe(true);
    await waitFor(() => expect(downloads.saved).toEqual([{ fileName: "budget.csv", text: "a,b\n1,2" }]));
    await waitFor(() => expect(button.hasAttribute("disabled")).toBe(false), { timeout: 5000 });
  });

  it("a failed download is reported and the button is usable again", async () => {
    downloads.fail = true;
    const button = await showFile();
    fireEvent.click(button);
    await waitFor(() => expect(records.map(messageOf)).toContain("Failed to download file"));
    await waitFor(() => expect(button.hasAttribute("disabled")).toBe(false));
    expect(downloads.saved).toEqual([]);
  });
});

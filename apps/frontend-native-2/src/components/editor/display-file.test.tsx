import { RECORD_VERSIONS, SdFile } from "@sundew/jazz-schema";
import { render, screen } from "@testing-library/react";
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

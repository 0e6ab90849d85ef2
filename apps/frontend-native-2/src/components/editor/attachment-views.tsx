import { SdFile, SdImage } from "@sundew/jazz-schema";
import { co } from "jazz-tools";
import { Image, useCoState } from "jazz-tools/react";
import { useState } from "react";
import {
  DownloadIcon,
  FileArchiveIcon,
  FileAudioIcon,
  FileCodeIcon,
  FileIcon,
  FileSpreadsheetIcon,
  FileTextIcon,
  FileTypeIcon,
  ZoomInIcon,
  type LucideIcon,
} from "lucide-react";
import { Spinner } from "@/components/feedback/spinner";
import { Button } from "@/components/ui/button";
import { downloadFile } from "@/downloads/download-file";
import { reportErrorToUser } from "@/logger";
import { ImageZoomDialog } from "./image-zoom-dialog.tsx";

/** The shortest time the download button stays busy, so a quick download still shows it happened. */
const MIN_BUSY_MS = 1000;

/** The icon of a file by its content type: the first rule that matches wins. */
export function fileTypeIcon(contentType: string | undefined): LucideIcon {
  const type = contentType ?? "";
  const has = (...words: string[]) => words.some((word) => type.includes(word));
  if (type === "") return FileIcon;
  if (has("pdf")) return FileTypeIcon;
  if (has("spreadsheet", "excel", "csv")) return FileSpreadsheetIcon;
  if (has("zip", "compress", "archive")) return FileArchiveIcon;
  if (has("audio")) return FileAudioIcon;
  if (has("code", "json", "xml")) return FileCodeIcon;
  if (has("text")) return FileTextIcon;
  return FileIcon;
}

const IMAGE_WIDTH = 400;

/** A spinner with a short text, while a record loads. */
export function LoadingBox({ text }: { text: string }) {
  return (
    <div className="flex items-center gap-2 rounded-md border p-3 text-sm text-muted-foreground">
      <Spinner />
      {text}
    </div>
  );
}

/**
 * An image attachment at 400 pixels wide, its height in proportion, with its
 * file name below; a zoom button over the image opens it full size.
 */
export function ImageRenderer({ imageId }: { imageId: string }) {
  const image = useCoState(SdImage, imageId, { resolve: { content: true } });
  const [zoomed, setZoomed] = useState(false);
  if (!image.$isLoaded) return <LoadingBox text="Loading image..." />;
  const [width, height] = image.content.originalSize;
  const shownHeight = width > 0 ? Math.round((height * IMAGE_WIDTH) / width) : IMAGE_WIDTH;
  return (
    <figure className="flex w-[400px] flex-col gap-1">
      <div className="group relative">
        <Image imageId={image.content.$jazz.id} width={IMAGE_WIDTH} height={shownHeight} loading="lazy" alt={image.fileName} />
        <button
          type="button"
          aria-label="Zoom image"
          className="absolute right-2 top-2 hidden size-8 items-center justify-center rounded-full bg-background/80 shadow group-hover:flex"
          onClick={() => setZoomed(true)}
        >
          <ZoomInIcon className="size-4" />
        </button>
      </div>
      <figcaption className="flex min-w-0 items-center gap-1 text-xs text-muted-foreground">
        <FileIcon className="size-3 shrink-0" />
        <span className="truncate">{image.fileName}</span>
      </figcaption>
      <ImageZoomDialog open={zoomed} onOpenChange={setZoomed} imageId={image.content.$jazz.id} fileName={image.fileName} />
    </figure>
  );
}

/** Saves the file's content into the Downloads folder under its file name. */
async function downloadAttachment(file: SdFile): Promise<void> {
  const blob = await co.fileStream().loadAsBlob(file.content.$jazz.id);
  if (!blob) throw new Error("Could not load file content");
  await downloadFile({ fileName: file.fileName, content: blob });
}

/** Any other attachment: a card with its type icon, its file name and "Download". */
export function FileRenderer({ fileId }: { fileId: string }) {
  const file = useCoState(SdFile, fileId, { resolve: { content: true } });
  const [busy, setBusy] = useState(false);
  if (!file.$isLoaded) return <LoadingBox text="Loading file..." />;
  const Icon = fileTypeIcon(file.fileContentType);

  const download = async () => {
    setBusy(true);
    const shortest = new Promise((resolve) => setTimeout(resolve, MIN_BUSY_MS));
    try {
      await downloadAttachment(file);
      await shortest;
    } catch (error) {
      reportErrorToUser("Failed to download file")(error);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex max-w-md items-center gap-2 rounded-md border p-3">
      <Icon className="size-5 shrink-0" data-testid="file-type-icon" />
      <span className="min-w-0 flex-1 truncate text-sm">{file.fileName}</span>
      <Button variant="outline" size="sm" disabled={busy} onClick={() => void download()}>
        {busy ? <Spinner /> : <DownloadIcon className="size-3" />}
        Download
      </Button>
    </div>
  );
}

import { isDesktop, writeDownload } from "@sundew/desktop-bridge";

export interface DownloadFileArgs {
  /** The file's name only, not a path. */
  fileName: string;
  content: Blob;
}

/**
 * Saves a file into the user's Downloads folder, replacing a file of the same name. Inside
 * the program it writes through the shell; in an ordinary browser it starts the browser's
 * own download. Rejects with the shell's error; callers handle failures.
 */
export async function downloadFile({ fileName, content }: DownloadFileArgs): Promise<void> {
  if (isDesktop()) {
    const bytes = new Uint8Array(await content.arrayBuffer());
    await writeDownload(fileName, bytes);
    return;
  }
  const url = URL.createObjectURL(content);
  const anchor = document.createElement("a");
  anchor.href = url;
  anchor.download = fileName;
  anchor.click();
  URL.revokeObjectURL(url);
}

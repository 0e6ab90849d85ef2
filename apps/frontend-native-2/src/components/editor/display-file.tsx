import type { FileDisplayProps } from "@sundew/shared-tiptap";
import { AlertCircleIcon, FileIcon } from "lucide-react";

/**
 * The attachment node's view: an invalid identifier is reported; any other
 * attachment is shown as a plain file card until the attachment views load it.
 */
export function DisplyFile({ fileId }: FileDisplayProps) {
  if (!fileId) {
    return (
      <div className="flex items-center gap-2 rounded-md border border-red-500 p-3 text-red-500">
        <AlertCircleIcon className="size-4" />
        Something went wrong! The file id is invalid
      </div>
    );
  }
  return (
    <div className="flex items-center gap-2 rounded-md border p-3 text-muted-foreground" data-file-id={fileId}>
      <FileIcon className="size-4" />
      Attachment
    </div>
  );
}

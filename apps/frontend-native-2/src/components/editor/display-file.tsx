import { Attachment } from "@sundew/jazz-schema";
import type { FileDisplayProps } from "@sundew/shared-tiptap";
import { useCoState } from "jazz-tools/react";
import { AlertCircleIcon } from "lucide-react";
import { FileRenderer, ImageRenderer, LoadingBox } from "./attachment-views.tsx";

function AlertBox({ tone, text }: { tone: "error" | "warning"; text: string }) {
  const colours = tone === "error" ? "border-red-500 text-red-500" : "border-yellow-500 text-yellow-600";
  return (
    <div className={`flex items-center gap-2 rounded-md border p-3 text-sm ${colours}`}>
      <AlertCircleIcon className="size-4 shrink-0" />
      {text}
    </div>
  );
}

/** The attachment record's view: an image or a file card by its kind. */
function AttachmentRenderer({ fileId }: { fileId: string }) {
  const attachment = useCoState(Attachment, fileId);
  if (!attachment.$isLoaded) {
    return attachment.$jazz.loadingState === "loading" ? (
      <LoadingBox text="Locating file..." />
    ) : (
      <AlertBox tone="warning" text="File not found" />
    );
  }
  return attachment.kind === "image" ? <ImageRenderer imageId={fileId} /> : <FileRenderer fileId={fileId} />;
}

/** The attachment node's view. */
export function DisplyFile({ fileId }: FileDisplayProps) {
  if (!fileId) return <AlertBox tone="error" text="Something went wrong! The file id is invalid" />;
  return <AttachmentRenderer fileId={fileId} />;
}

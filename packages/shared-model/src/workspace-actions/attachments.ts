import { co, type FileStream } from "jazz-tools";
import { createImage } from "jazz-tools/media";
import { isImageMime } from "@sundew/utils";
import { Attachment, Entry, RECORD_VERSIONS, SdFile, SdImage, type SdAttachment } from "@sundew/jazz-schema";
import { hasId, type ActionContext } from "./context.ts";
import { logger } from "../logger.ts";

/** The upload progress callback of the sync library (a fraction from 0 to 1). */
export type UploadProgress = (progress: number) => void;

/** Uploads one browser file as an attachment of the workspace and resolves to its id. */
export type UploadFunction = (file: File, onProgress?: UploadProgress) => Promise<string>;

/**
 * An upload function: images become progressive `SdImage`s, other files `SdFile` streams.
 * The attachment joins the workspace's feed and is handed to `cb`; linking it is the caller's.
 */
export function uploadFile(ctx: ActionContext, { cb }: { cb: (attachment: SdAttachment) => void }): UploadFunction {
  return async (file, onProgress) => {
    const { owner } = ctx;
    const fileName = file.name;
    const fileContentType = file.type;
    let attachment: SdAttachment;
    if (isImageMime(fileContentType)) {
      logger().debug("Creating an jazz image");
      const image = await createImage(file, { owner, progressive: true, placeholder: "blur" });
      logger().debug("Image created");
      attachment = SdImage.create(
        { version: RECORD_VERSIONS.SdImage, kind: "image", fileName, fileContentType, content: image },
        owner,
      );
    } else {
      const stream: FileStream = await co
        .fileStream()
        .createFromBlob(file, onProgress ? { owner, onProgress } : { owner });
      attachment = SdFile.create(
        { version: RECORD_VERSIONS.SdFile, kind: "file", fileName, fileContentType, content: stream },
        owner,
      );
    }
    ctx.workspace.attachments.$jazz.push(attachment);
    cb(attachment);
    return attachment.$jazz.id;
  };
}

interface AttachmentArgs {
  entryId: string;
  attachmentId: string;
}

export async function addAttachmentToEntry(ctx: ActionContext, { entryId, attachmentId }: AttachmentArgs) {
  const log = ctx.log.with({ entryId, attachmentId });
  log.debug("Adding attachment to entry");
  const [note, attachment] = await Promise.all([
    Entry.load(entryId, { resolve: { attachments: true }, loadAs: ctx.loadAs }),
    Attachment.load(attachmentId, { loadAs: ctx.loadAs }),
  ]);
  if (!note.$isLoaded) {
    log.error("Could not find entry to add attachment");
    throw new Error("Could not find entry to add attachment");
  }
  if (!attachment.$isLoaded) {
    log.error("Could not find attachment to add");
    throw new Error("Could not find attachment to add");
  }
  if (!note.attachments.some(hasId(attachmentId))) {
    note.attachments.$jazz.push(attachment);
  }
  log.debug("Attachment added to entry");
}

/** Unlinks an attachment from a note; the attachment and its feed entry stay. */
export async function removeAttachmentFromEntry(ctx: ActionContext, { entryId, attachmentId }: AttachmentArgs) {
  const log = ctx.log.with({ entryId, attachmentId });
  log.debug("Removing attachment from entry");
  const note = await Entry.load(entryId, { resolve: { attachments: true }, loadAs: ctx.loadAs });
  if (!note.$isLoaded) {
    log.error("Could not find entry to remove attachment");
    throw new Error("Could not find entry to remove attachment");
  }
  note.attachments.$jazz.remove(hasId(attachmentId));
  log.debug("Attachment removed from entry");
}

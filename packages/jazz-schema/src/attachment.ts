import { co, z } from "jazz-tools";

/** A file uploaded into a workspace; its type never begins with "image/". */
export const SdFile = co.map({
  version: z.number(),
  kind: z.literal("file"),
  fileName: z.string(),
  fileContentType: z.string(),
  content: co.fileStream(),
});

/** An image uploaded into a workspace, stored progressively with a placeholder. */
export const SdImage = co.map({
  version: z.number(),
  kind: z.literal("image"),
  fileName: z.string(),
  fileContentType: z.string(),
  content: co.image(),
});

/** Either kind of attachment, told apart by `kind`. */
export const Attachment = co.discriminatedUnion("kind", [SdFile, SdImage]);

export type SdFile = co.loaded<typeof SdFile>;
export type SdImage = co.loaded<typeof SdImage>;
/** A loaded attachment of either kind. */
export type SdAttachment = SdFile | SdImage;

export const SD_FILE_VERSION = 1;
export const SD_IMAGE_VERSION = 1;

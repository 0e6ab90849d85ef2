import { z } from "zod";
import { NOTES_WEB_ORIGIN } from "./notes-web-origin.ts";

/** What a canonical identifier names, by its kind segment. */
export const SD_OBJECT_KINDS = ["users", "notes", "todoitems", "tags", "collections"] as const;
export type SdObjectKind = (typeof SD_OBJECT_KINDS)[number];

export interface ParsedSdObjectId {
  workspaceId: string;
  kind: SdObjectKind;
  objectId: string;
}

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

const SD_OBJECT_ID_PATTERN = new RegExp(
  `^${escapeRegExp(NOTES_WEB_ORIGIN)}/ws/([A-Za-z0-9_]+)/(${SD_OBJECT_KINDS.join("|")})/([A-Za-z0-9_]+)$`,
);

/** The canonical identifier of a workspace object. */
export function sdObjectId(workspaceId: string, kind: SdObjectKind, objectId: string): string {
  return `${NOTES_WEB_ORIGIN}/ws/${workspaceId}/${kind}/${objectId}`;
}

/** The three pieces of a canonical identifier, or null for any other string. */
export function parseSdObjectId(text: string): ParsedSdObjectId | null {
  const match = SD_OBJECT_ID_PATTERN.exec(text);
  if (!match) return null;
  const [, workspaceId, kind, objectId] = match;
  return { workspaceId, kind: kind as SdObjectKind, objectId };
}

/** True when the whole string is a canonical identifier. */
export function isSdObjectId(text: string): boolean {
  return parseSdObjectId(text) !== null;
}

export const SdObjectIdSchema = z.url().refine(isSdObjectId, { message: "Invalid sundew url id" });

export const SdObjectBaseSchema = z.object({
  id: SdObjectIdSchema,
  title: z.string(),
  meta: z.record(z.string(), z.union([z.string(), z.array(z.string())])),
});

/** A workspace object as the AI back end hands it over. */
export const SdObjectSchema = SdObjectBaseSchema.extend({
  content: z.string().optional(),
  relations: z.record(z.string(), z.array(SdObjectBaseSchema)).optional(),
});

export type SdObjectBase = z.infer<typeof SdObjectBaseSchema>;
export type SdObject = z.infer<typeof SdObjectSchema>;

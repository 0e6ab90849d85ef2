import { z } from "jazz-tools";

/** The five kinds of tag identifier: kind + ":" + rest. */
export const TagKindMap = {
  tag: "tag",
  link: "link",
  concept: "concept",
  quest: "quest",
  collection: "collection",
} as const;

export const TagKindSchema = z.enum([
  TagKindMap.tag,
  TagKindMap.link,
  TagKindMap.concept,
  TagKindMap.quest,
  TagKindMap.collection,
]);
export type TagKind = z.infer<typeof TagKindSchema>;

export const TagTagIdSchema = z.templateLiteral(["tag:", z.string()]);
export const TagConceptIdSchema = z.templateLiteral(["concept:", z.string()]);
export const TagQuestIdSchema = z.templateLiteral(["quest:", z.string()]);
export const TagCollectionIdSchema = z.templateLiteral(["collection:", z.string()]);
/** "link:" followed by a URL. */
export const TagLinkIdSchema = z
  .templateLiteral(["link:", z.string()])
  .refine((id) => URL.canParse(id.slice("link:".length)), "Invalid link tag id");

export const TagIdSchema = z.union([
  TagTagIdSchema,
  TagLinkIdSchema,
  TagConceptIdSchema,
  TagQuestIdSchema,
  TagCollectionIdSchema,
]);

export type TagTagId = z.infer<typeof TagTagIdSchema>;
export type TagConceptId = z.infer<typeof TagConceptIdSchema>;
export type TagQuestId = z.infer<typeof TagQuestIdSchema>;
export type TagCollectionId = z.infer<typeof TagCollectionIdSchema>;
export type TagLinkId = z.infer<typeof TagLinkIdSchema>;
export type TagId = z.infer<typeof TagIdSchema>;

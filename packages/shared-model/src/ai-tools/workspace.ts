import { z } from "zod";
import { NOTES_WEB_ORIGIN } from "../notes-web-origin.ts";
import { SdObjectSchema } from "../object-id.ts";

const AUTHOR_FILTER = z.union([z.literal("me"), z.literal("all"), z.array(z.string())]);

export const WorkspaceSnapshotArgsSchema = z
  .object({
    include: z.object({
      users: z.boolean().default(true),
      tags: z.boolean().default(true),
      collections: z.boolean().default(true),
      recentNotes: z
        .object({
          limit: z.number().min(0).default(10),
          by: AUTHOR_FILTER.default("all"),
        })
        .default({ limit: 10, by: "all" }),
      recentTodoItems: z
        .object({
          limit: z.number().min(0).default(10),
          status: z.enum(["all", "open", "completed"]).default("open"),
          by: AUTHOR_FILTER.default("all"),
        })
        .default({ limit: 10, status: "open", by: "all" }),
    }),
  })
  .describe("Objects to include in the snapshot");

export const WorkspaceSnapshotResponseSchema = z.object({
  users: z.array(SdObjectSchema).optional(),
  tags: z.array(SdObjectSchema).optional(),
  collections: z.array(SdObjectSchema).optional(),
  recentNotes: z.array(SdObjectSchema).optional(),
  recentTodoItems: z.array(SdObjectSchema).optional(),
});

export const WorkspaceBulkReadArgsSchema = z.object({
  urlIds: z
    .array(z.string())
    .describe(
      `Canonical object ids to read, in the format ${NOTES_WEB_ORIGIN}/ws/{workspaceId}/{objectKind}/{objectId}`,
    ),
  fields: z
    .array(z.enum(["content", "relations"]))
    .default(["content", "relations"])
    .describe("Additional fields to include in the response"),
});

export const WorkspaceBulkReadResponseSchema = z.object({
  results: z.array(SdObjectSchema),
});

export const WorkspaceSearchArgsSchema = z.object({
  query: z.string().describe("The search query"),
});

export const WorkspaceSearchResponseSchema = z.object({
  summary: z.string(),
  results: z.array(SdObjectSchema),
});

const ALLOWED_HTML =
  "Allowed: <h1-6>, <p>, <ul>/<ol>/<li>, <em>, <strong>, <s>, <pre><code class='language-...'>..</code></pre>.";

const nonEmpty = () => z.string().min(1);

export const WorkspaceCreateObjectsArgsSchema = z.object({
  objects: z.array(
    z.discriminatedUnion("kind", [
      z.object({
        kind: z.literal("note"),
        text: nonEmpty().describe(`ProseMirror-compatible HTML for the new note. ${ALLOWED_HTML}`),
      }),
      z.object({
        kind: z.literal("todoitem"),
        text: nonEmpty().describe(`ProseMirror-compatible HTML for the todo item. ${ALLOWED_HTML}`),
        parentId: z.string().optional().describe("Parent todo item id (Canonical URL ID)"),
      }),
      z.object({
        kind: z.literal("tag"),
        name: nonEmpty().describe("Tag name."),
        description: nonEmpty().describe(`ProseMirror-compatible HTML for the tag description. ${ALLOWED_HTML}`),
      }),
      z.object({
        kind: z.literal("collection"),
        name: nonEmpty().describe("Collection (folder) name"),
        description: nonEmpty().describe(
          `ProseMirror-compatible HTML for the collection description. ${ALLOWED_HTML}`,
        ),
      }),
    ]),
  ),
});

export const WorkspaceCreateObjectsResponseSchema = z.object({
  results: z.array(SdObjectSchema),
});

const RelationOperationSchema = z.object({
  action: z.enum(["link", "unlink"]).describe("Create or remove the relationship."),
  relation: z
    .enum(["note_to_todoitem", "note_to_tag", "note_to_collection"])
    .describe(
      "Type of relationship. Direction is always from a Note to the target (todoitem/tag/collection).",
    ),
  fromId: z.string().describe("Canonical SdObjectId URL of the Note."),
  toId: z.string().describe("Canonical SdObjectId URL of the target (TodoItem, Tag, or Collection)."),
});

export const WorkspaceUpdateRelationsArgsSchema = z.object({
  operations: z.array(RelationOperationSchema).min(1).describe("Batch of link/unlink operations to perform."),
  returnUpdated: z
    .boolean()
    .default(false)
    .describe("If true, return updated source Note objects (with refreshed relations) in 'updated'."),
});

export const WorkspaceUpdateRelationsResponseSchema = z.object({
  results: z.array(
    RelationOperationSchema.extend({
      status: z.enum(["linked", "unlinked", "error"]),
      message: z.string().optional(),
    }),
  ),
  updated: z.array(SdObjectSchema).optional(),
});

import { z } from "zod";
import { NOTES_WEB_ORIGIN } from "../notes-web-origin.ts";

// Contracts of tools the back end no longer offers; old chats still show their calls.

const PageSearchResultSchema = z.object({
  score: z.number(),
  url: z.string(),
  title: z.string(),
  publishedDate: z.string().nullable(),
  author: z.string().nullable(),
  highlights: z.array(z.string()),
  highlightScores: z.array(z.number()),
});

export const SearchArgsSchema = z.object({
  searchQuery: z.string().describe("The search query to execute."),
  category: z
    .enum([
      "company",
      "research paper",
      "news",
      "pdf",
      "github",
      "tweet",
      "personal site",
      "linkedin profile",
      "financial report",
    ])
    .optional()
    .describe("Optional category to narrow sources."),
});
export const SearchResponseSchema = z.array(PageSearchResultSchema);

export const FactCheckArgsSchema = z.object({
  question: z.string().min(1).describe("The specific, fact-based question to answer."),
});
export const FactCheckResponseSchema = z.object({
  answer: z.string(),
  citations: z.array(
    z.object({
      url: z.string(),
      title: z.string(),
      publishedDate: z.string().nullable(),
      author: z.string().nullable(),
      text: z.string().optional(),
    }),
  ),
});

export const FetchSimilarArgsSchema = z.object({
  url: z.url().describe("URL to find similar pages for."),
  highlightQuery: z
    .string()
    .optional()
    .describe("Optional query to extract and score highlights within the similar pages."),
});
export const FetchSimilarResponseSchema = z.array(PageSearchResultSchema);

export const SearchNotesArgsSchema = z.object({
  query: z.string().min(1).describe("Natural-language search query over the user's workspace notes."),
});
export const SearchNotesResponseSchema = z.array(
  z.object({ noteId: z.string(), title: z.string(), url: z.url() }),
);

export const TagObjSchema = z.object({ tagId: z.string(), name: z.string(), description: z.string() });
export const CollectionObjSchema = z.object({
  collectionId: z.string(),
  name: z.string(),
  description: z.string(),
});
export const NoteObjSchema = z.object({
  noteId: z.string(),
  createdAt: z.string(),
  createdBy: z.string(),
  title: z.string(),
  text: z.string(),
  tags: z.array(TagObjSchema),
  collections: z.array(CollectionObjSchema),
  url: z.string(),
});

export const ReadNoteArgsSchema = z.object({
  idOrUrl: z
    .string()
    .describe(
      `Note ID or note URL to read. May be a bare noteId or a full URL in format ${NOTES_WEB_ORIGIN}/ws/{workspaceId}/notes/{noteId}`,
    ),
});
export const ReadNoteResponseSchema = NoteObjSchema.nullable();

export const CreateNoteArgsSchema = z.object({
  text: z
    .string()
    .min(1)
    .describe(
      "ProseMirror-compatible HTML for the new note. Use <h1>..</h1>, <p>, <ul>/<ol>/<li>, <em>, <strong>, <s>, and <pre><code class='language-...'>..</code></pre>.",
    ),
});
export const CreateNoteResponseSchema = z.object({ noteUrl: z.url() });

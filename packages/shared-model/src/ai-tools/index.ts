import type { z } from "zod";
import * as deprecated from "./deprecated.ts";
import * as web from "./web.ts";
import * as workspace from "./workspace.ts";

export * from "./deprecated.ts";
export * from "./web.ts";
export * from "./workspace.ts";

/** What the back end and the chat view share about one tool: its key and both schemas. */
export interface AiToolSpec<K extends string, I extends z.ZodType, O extends z.ZodType> {
  key: K;
  inputSchema: I;
  outputSchema: O;
}

function toolSpec<const K extends string, I extends z.ZodType, O extends z.ZodType>(
  key: K,
  inputSchema: I,
  outputSchema: O,
): AiToolSpec<K, I, O> {
  return { key, inputSchema, outputSchema };
}

export const aiToolSearchSpec = toolSpec("search", deprecated.SearchArgsSchema, deprecated.SearchResponseSchema);
export const aiToolFactCheckSpec = toolSpec(
  "webanswer",
  deprecated.FactCheckArgsSchema,
  deprecated.FactCheckResponseSchema,
);
export const aiToolFetchSimilarContent = toolSpec(
  "fetch_web_similar_pages",
  deprecated.FetchSimilarArgsSchema,
  deprecated.FetchSimilarResponseSchema,
);
export const aiToolSearchNotes = toolSpec(
  "search_notes",
  deprecated.SearchNotesArgsSchema,
  deprecated.SearchNotesResponseSchema,
);
export const aiToolReadNote = toolSpec("read_note", deprecated.ReadNoteArgsSchema, deprecated.ReadNoteResponseSchema);
export const aiToolCreateNote = toolSpec(
  "create_note",
  deprecated.CreateNoteArgsSchema,
  deprecated.CreateNoteResponseSchema,
);
export const aiToolWebSearch = toolSpec("web_search", web.WebSearchArgsSchema, web.WebSearchResponseSchema);
export const aiToolFetchWebContent = toolSpec(
  "fetch_web_content",
  web.WebFetchArgsSchema,
  web.WebFetchResponseSchema,
);
export const aiToolMemorySearch = toolSpec(
  "cross_chat_memory_search",
  web.MemorySearchArgsSchema,
  web.MemorySearchResponseSchema,
);
export const aiToolWorkspaceSnapshot = toolSpec(
  "workspace_snapshot",
  workspace.WorkspaceSnapshotArgsSchema,
  workspace.WorkspaceSnapshotResponseSchema,
);
export const aiToolWorkspaceReadBulk = toolSpec(
  "workspace_read_bulk",
  workspace.WorkspaceBulkReadArgsSchema,
  workspace.WorkspaceBulkReadResponseSchema,
);
export const aiToolWorkspaceSearchAgent = toolSpec(
  "workspace_search_agent",
  workspace.WorkspaceSearchArgsSchema,
  workspace.WorkspaceSearchResponseSchema,
);
export const aiToolWorkspaceCreateObjects = toolSpec(
  "workspace_create_objects",
  workspace.WorkspaceCreateObjectsArgsSchema,
  workspace.WorkspaceCreateObjectsResponseSchema,
);
export const aiToolWorkspaceUpdateRelations = toolSpec(
  "workspace_update_relations",
  workspace.WorkspaceUpdateRelationsArgsSchema,
  workspace.WorkspaceUpdateRelationsResponseSchema,
);

/** Every tool spec, in the order the chat view tries them. */
export const AI_TOOL_SPECS = [
  aiToolSearchSpec,
  aiToolFactCheckSpec,
  aiToolFetchSimilarContent,
  aiToolSearchNotes,
  aiToolReadNote,
  aiToolCreateNote,
  aiToolWebSearch,
  aiToolFetchWebContent,
  aiToolMemorySearch,
  aiToolWorkspaceSnapshot,
  aiToolWorkspaceReadBulk,
  aiToolWorkspaceSearchAgent,
  aiToolWorkspaceCreateObjects,
  aiToolWorkspaceUpdateRelations,
] as const;

export type AiToolKey = (typeof AI_TOOL_SPECS)[number]["key"];

import { ChatMessageToolUIPart } from "@sundew/jazz-schema";
import type { AiToolKey } from "@sundew/shared-model";
import { useCoState } from "jazz-tools/react";
import { WrenchIcon } from "lucide-react";
import type { ComponentType } from "react";
import {
  RenderFactCheckTool,
  RenderFetchSimilarWebContentTool,
  RenderNotesCreateTool,
  RenderNotesReadTool,
  RenderNotesSearchTool,
  RenderSearchTool,
} from "./deprecated-tool-renderers";
import { RawToolIODisplay, ToolPartFrame, withToolPart, type ToolRendererProps } from "./tool-frame";
import type { ToolPart } from "./tool-io";
import { useToolJson } from "./use-tool-part";
import {
  RenderFetchWebContentTool,
  RenderMemorySearchTool,
  RenderWebSearchTool,
} from "./web-tool-renderers";
import {
  RenderWorkspaceCreateObjectsTool,
  RenderWorkspaceReadBulkTool,
  RenderWorkspaceSearchAgentTool,
  RenderWorkspaceSnapshotTool,
  RenderWorkspaceUpdateRelationsTool,
} from "./workspace-tool-renderers";

function GenericTool({ part }: { part: ToolPart }) {
  const { input, output } = useToolJson(part);
  const key = part.typeName;
  const called = <RawToolIODisplay title="Called tool with" data={input} />;
  return (
    <ToolPartFrame
      part={part}
      icon={WrenchIcon}
      titles={{
        streaming: `Using tool: ${key}`,
        available: `Using tool: ${key}`,
        done: `Used tool: ${key}`,
        failed: `Failed to use tool: ${key}`,
      }}
      bodies={{
        streaming: "Using tool",
        available: () => called,
        done: () => (
          <>
            {called}
            <RawToolIODisplay title="Got:" data={output} />
          </>
        ),
      }}
    />
  );
}

/** Any tool without a renderer of its own. */
export const RenderGenericTool = withToolPart(GenericTool);

const RENDERER_OF_TOOL: Record<AiToolKey, ComponentType<ToolRendererProps>> = {
  search: RenderSearchTool,
  webanswer: RenderFactCheckTool,
  fetch_web_similar_pages: RenderFetchSimilarWebContentTool,
  search_notes: RenderNotesSearchTool,
  read_note: RenderNotesReadTool,
  create_note: RenderNotesCreateTool,
  web_search: RenderWebSearchTool,
  fetch_web_content: RenderFetchWebContentTool,
  cross_chat_memory_search: RenderMemorySearchTool,
  workspace_snapshot: RenderWorkspaceSnapshotTool,
  workspace_read_bulk: RenderWorkspaceReadBulkTool,
  workspace_search_agent: RenderWorkspaceSearchAgentTool,
  workspace_create_objects: RenderWorkspaceCreateObjectsTool,
  workspace_update_relations: RenderWorkspaceUpdateRelationsTool,
};

/** A tool call of a reply, drawn by the renderer of its tool; nothing while it loads. */
export function RenderToolPart({ toolPartId }: { toolPartId: string }) {
  const typeName = useCoState(ChatMessageToolUIPart, toolPartId, {
    select: (part) => (part.$isLoaded ? part.typeName : null),
  });
  if (typeName === null) return null;
  const Renderer = Object.hasOwn(RENDERER_OF_TOOL, typeName)
    ? RENDERER_OF_TOOL[typeName as AiToolKey]
    : RenderGenericTool;
  return <Renderer toolPartId={toolPartId} />;
}

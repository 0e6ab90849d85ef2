import {
  aiToolWorkspaceCreateObjects,
  aiToolWorkspaceReadBulk,
  aiToolWorkspaceSearchAgent,
  aiToolWorkspaceSnapshot,
  aiToolWorkspaceUpdateRelations,
  type SdObject,
} from "@sundew/shared-model";
import { NotebookPenIcon, ScanSearchIcon, ScanTextIcon } from "lucide-react";
import type { z } from "zod";
import { SundewObjectLink, SundewPrettyObjectLink } from "@/components/markdown/sundew-object-link";
import { objectKindCount, relationNoteCount } from "./tool-labels";
import { queryOrRaw, queryToolBodies, ToolPartFrame, withToolPart } from "./tool-frame";
import type { ToolPart } from "./tool-io";
import { useToolIO } from "./use-tool-part";

type SnapshotInput = z.infer<typeof aiToolWorkspaceSnapshot.inputSchema>;

/** The groups a snapshot asks for, in the order they are listed. */
export function snapshotGroups(input: SnapshotInput | null): string[] {
  if (!input) return [];
  const { include } = input;
  return [
    include.tags && "Tags",
    include.collections && "Collections",
    include.users && "Users",
    include.recentNotes.limit > 0 && "Recent Notes",
    include.recentTodoItems.limit > 0 && "Recent Todos",
  ].filter((group): group is string => typeof group === "string");
}

function Lines({ heading, lines }: { heading: string; lines: string[] }) {
  return (
    <>
      <div>{heading}</div>
      {lines.map((line) => (
        <div key={line}>{line}</div>
      ))}
    </>
  );
}

/** One in-app link per object, labelled with its title. */
function ObjectLinks({ objects }: { objects: readonly SdObject[] }) {
  return (
    <div className="flex flex-col gap-0.5">
      {objects.map((object, index) => (
        <SundewObjectLink key={`${index}-${object.id}`} href={object.id}>
          {object.title}
        </SundewObjectLink>
      ))}
    </div>
  );
}

function WorkspaceSnapshotTool({ part }: { part: ToolPart }) {
  const { input } = useToolIO(part, aiToolWorkspaceSnapshot);
  const groups = snapshotGroups(input);
  const reading = "Reading Workspace Data...";
  return (
    <ToolPartFrame
      part={part}
      icon={ScanTextIcon}
      titles={{ streaming: reading, available: reading, done: "Read Workspace Data", failed: "Failed to Read Workspace Data" }}
      bodies={{
        streaming: "Reading...",
        available: () => <Lines heading="Reading:" lines={groups} />,
        done: () => <Lines heading="Read:" lines={groups} />,
      }}
    />
  );
}

function WorkspaceReadBulkTool({ part }: { part: ToolPart }) {
  const { output } = useToolIO(part, aiToolWorkspaceReadBulk);
  const reading = "Reading Workspace Files...";
  return (
    <ToolPartFrame
      part={part}
      icon={ScanTextIcon}
      titles={{ streaming: reading, available: reading, done: "Read Workspace Files", failed: "Failed to Read Workspace Files" }}
      bodies={{
        streaming: "Reading...",
        available: () => "Reading...",
        done: () =>
          output ? (
            <>
              <div>Read:</div>
              <ObjectLinks objects={output.results} />
            </>
          ) : (
            "<invalid data>"
          ),
      }}
    />
  );
}

function WorkspaceSearchAgentTool({ part }: { part: ToolPart }) {
  const { input, output, rawInput, rawOutput } = useToolIO(part, aiToolWorkspaceSearchAgent);
  const query = input && { opening: "Search with query: ", text: input.query };
  return (
    <ToolPartFrame
      part={part}
      icon={ScanSearchIcon}
      titles={{
        streaming: "Searching workspace...",
        available: "Searching workspace...",
        done: "Searched workspace",
        failed: "Failed to search workspace",
      }}
      bodies={queryToolBodies({
        streaming: "Searching...",
        query: queryOrRaw(query, "Used note search with params:", rawInput),
        doneQuery: queryOrRaw(query, "Used note search tool with params:", rawInput),
        rawOutput,
        result:
          output &&
          (() => (
            <>
              <div>Summary</div>
              <div>{output.summary}</div>
              <div>Matches:</div>
              <ObjectLinks objects={output.results} />
            </>
          )),
      })}
    />
  );
}

function WorkspaceCreateObjectsTool({ part }: { part: ToolPart }) {
  const { input, output } = useToolIO(part, aiToolWorkspaceCreateObjects);
  const kinds = objectKindCount(input?.objects);
  return (
    <ToolPartFrame
      part={part}
      icon={NotebookPenIcon}
      titles={{ streaming: "Creating...", available: `Creating ${kinds}`, done: `Created ${kinds}`, failed: "Failed create." }}
      bodies={{
        streaming: "Creating...",
        available: () => `Creating ${kinds}`,
        done: () => (
          <>
            <div>{`Created ${kinds}`}</div>
            {output && <ObjectLinks objects={output.results} />}
          </>
        ),
      }}
    />
  );
}

type RelationOperation = z.infer<typeof aiToolWorkspaceUpdateRelations.inputSchema>["operations"][number];
type RelationResult = z.infer<typeof aiToolWorkspaceUpdateRelations.outputSchema>["results"][number];

const RELATION_WORDING: Record<
  `${RelationOperation["relation"]}:${RelationOperation["action"]}`,
  { first: "toId" | "fromId"; opening: string; middle: string }
> = {
  "note_to_tag:link": { first: "toId", opening: "Added Tag ", middle: " to Note" },
  "note_to_tag:unlink": { first: "toId", opening: "Removed Tag ", middle: " from Note" },
  "note_to_collection:link": { first: "fromId", opening: "Added Note ", middle: " to Collection" },
  "note_to_collection:unlink": { first: "fromId", opening: "Removed Note ", middle: " from Collection" },
  "note_to_todoitem:link": { first: "fromId", opening: "Added Note ", middle: " to Todo item" },
  "note_to_todoitem:unlink": { first: "fromId", opening: "Removed Note ", middle: " from Todo item" },
};

/** One relation edit in words, with both objects as links; a failed edit is marked with its message. */
export function RelationLine({ operation }: { operation: RelationOperation | RelationResult }) {
  const wording = RELATION_WORDING[`${operation.relation}:${operation.action}`];
  const second = wording.first === "toId" ? "fromId" : "toId";
  const failed = "status" in operation && operation.status === "error";
  return (
    <div data-relation-status={"status" in operation ? operation.status : undefined}>
      {wording.opening}
      <SundewPrettyObjectLink href={operation[wording.first]} />
      {wording.middle}{" "}
      <SundewPrettyObjectLink href={operation[second]} />
      {failed && (
        <span className="text-destructive">{` (failed${operation.message ? `: ${operation.message}` : ""})`}</span>
      )}
    </div>
  );
}

function WorkspaceUpdateRelationsTool({ part }: { part: ToolPart }) {
  const { input, output } = useToolIO(part, aiToolWorkspaceUpdateRelations);
  const notes = relationNoteCount(input?.operations);
  return (
    <ToolPartFrame
      part={part}
      icon={NotebookPenIcon}
      titles={{ streaming: "Editing...", available: `Editing ${notes}`, done: `Edited ${notes}`, failed: "Failed edit" }}
      bodies={{
        streaming: "Editing...",
        available: () => (
          <>
            <div>Edits</div>
            {input?.operations.map((operation, index) => <RelationLine key={index} operation={operation} />)}
          </>
        ),
        done: () => (
          <>
            <div>Edits</div>
            {output?.results.map((result, index) => <RelationLine key={index} operation={result} />)}
          </>
        ),
      }}
    />
  );
}

export const RenderWorkspaceSnapshotTool = withToolPart(WorkspaceSnapshotTool);
export const RenderWorkspaceReadBulkTool = withToolPart(WorkspaceReadBulkTool);
export const RenderWorkspaceSearchAgentTool = withToolPart(WorkspaceSearchAgentTool);
export const RenderWorkspaceCreateObjectsTool = withToolPart(WorkspaceCreateObjectsTool);
export const RenderWorkspaceUpdateRelationsTool = withToolPart(WorkspaceUpdateRelationsTool);

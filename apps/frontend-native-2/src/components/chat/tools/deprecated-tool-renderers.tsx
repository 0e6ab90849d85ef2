import {
  aiToolCreateNote,
  aiToolFactCheckSpec,
  aiToolFetchSimilarContent,
  aiToolReadNote,
  aiToolSearchNotes,
  aiToolSearchSpec,
} from "@sundew/shared-model";
import { GlobeIcon, NotebookPenIcon, ScaleIcon, ScanSearchIcon, ScanTextIcon, SearchIcon } from "lucide-react";
import { SundewObjectLink } from "@/components/markdown/sundew-object-link";
import { ChatMarkdown } from "./chat-markdown";
import { DisplaySimpleNote } from "@/components/notes";
import { noteIdOrUrlToNoteId, searchKindLabel } from "./tool-labels";
import {
  highlightedSources,
  QueryLine,
  queryOrRaw,
  queryToolBodies,
  RawToolIODisplay,
  ToolPartFrame,
  WebSourceChips,
  withToolPart,
} from "./tool-frame";
import type { ToolPart } from "./tool-io";
import { useToolIO } from "./use-tool-part";

// Tools the back end no longer offers; their calls still appear in old chats.

function SearchTool({ part }: { part: ToolPart }) {
  const { input, output, rawInput, rawOutput } = useToolIO(part, aiToolSearchSpec);
  const category = searchKindLabel(input?.category);
  return (
    <ToolPartFrame
      part={part}
      icon={SearchIcon}
      titles={{
        streaming: "Searching web...",
        available: `Searching ${category}`,
        done: `${category} search complete`,
        failed: "Failed to do web search",
      }}
      bodies={queryToolBodies({
        streaming: "Searching...",
        query: queryOrRaw(
          input && { opening: `Searched ${category} with query: `, text: input.searchQuery },
          "Used search tool with params:",
          rawInput,
        ),
        rawOutput,
        result:
          output &&
          (() => (
            <>
              <div>Looked at following sites</div>
              <WebSourceChips items={highlightedSources(output)} />
            </>
          )),
      })}
    />
  );
}

function FactCheckTool({ part }: { part: ToolPart }) {
  const { input, output, rawInput, rawOutput } = useToolIO(part, aiToolFactCheckSpec);
  return (
    <ToolPartFrame
      part={part}
      icon={ScaleIcon}
      titles={{
        streaming: "Fact checking...",
        available: "Fact checking...",
        done: "Fact check complete",
        failed: "Failed to fact check",
      }}
      bodies={queryToolBodies({
        streaming: "Searching...",
        query: queryOrRaw(
          input && { opening: "Fact checked from web with question: ", text: input.question },
          "Used web fact check tool with params:",
          rawInput,
        ),
        rawOutput,
        result:
          output &&
          (() => (
            <>
              <div>Answer:</div>
              <ChatMarkdown>{output.answer}</ChatMarkdown>
              <div>Citations:</div>
              <WebSourceChips
                items={output.citations.map((citation) => ({
                  url: citation.url,
                  title: citation.title || citation.url,
                  description: citation.text?.slice(0, 200) ?? "",
                }))}
              />
            </>
          )),
      })}
    />
  );
}

function FetchSimilarWebContentTool({ part }: { part: ToolPart }) {
  const { input, output, rawInput, rawOutput } = useToolIO(part, aiToolFetchSimilarContent);
  const request = input ? (
    <>
      <div>Search similar sites than</div>
      <WebSourceChips items={[{ url: input.url, title: input.url, description: "" }]} />
      {input.highlightQuery && <QueryLine opening="Used support query: " query={input.highlightQuery} />}
    </>
  ) : (
    <RawToolIODisplay title="Used similar sites tool with params:" data={rawInput} />
  );
  return (
    <ToolPartFrame
      part={part}
      icon={GlobeIcon}
      titles={{
        streaming: "Finding similar sites...",
        available: "Finding similar sites...",
        done: "Looked at similar sites",
        failed: "Failed to find similar sites",
      }}
      bodies={queryToolBodies({
        streaming: "Browsing...",
        query: request,
        rawOutput,
        result:
          output &&
          (() => (
            <>
              <div>Found similar sites:</div>
              <WebSourceChips items={highlightedSources(output)} />
            </>
          )),
      })}
    />
  );
}

function NotesSearchTool({ part }: { part: ToolPart }) {
  const { input, output, rawInput, rawOutput } = useToolIO(part, aiToolSearchNotes);
  const query = input && { opening: "Search notes with query: ", text: input.query };
  return (
    <ToolPartFrame
      part={part}
      icon={ScanSearchIcon}
      titles={{
        streaming: "Searching notes...",
        available: "Searching notes...",
        done: "Searched notes",
        failed: "Failed to search notes",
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
              <div>Notes matching search:</div>
              <div className="flex flex-col gap-0.5">
                {output.map((note, index) => (
                  <SundewObjectLink key={`${index}-${note.url}`} href={note.url}>
                    {note.title}
                  </SundewObjectLink>
                ))}
              </div>
            </>
          )),
      })}
    />
  );
}

function NotesReadTool({ part }: { part: ToolPart }) {
  const { input, rawInput } = useToolIO(part, aiToolReadNote);
  const noteId = noteIdOrUrlToNoteId(input?.idOrUrl);
  const note = noteId ? (
    <DisplaySimpleNote entryId={noteId} />
  ) : (
    <RawToolIODisplay title="Used note read tool params:" data={rawInput} />
  );
  return (
    <ToolPartFrame
      part={part}
      icon={ScanTextIcon}
      titles={{ streaming: "Reading note...", available: "Reading note...", done: "Read note", failed: "Failed to read note" }}
      bodies={{ streaming: "Reading...", available: () => note, done: () => note }}
    />
  );
}

function NotesCreateTool({ part }: { part: ToolPart }) {
  const { output } = useToolIO(part, aiToolCreateNote);
  const noteId = noteIdOrUrlToNoteId(output?.noteUrl);
  return (
    <ToolPartFrame
      part={part}
      icon={NotebookPenIcon}
      titles={{
        streaming: "Creating note...",
        available: "Creating note...",
        done: "Created note",
        failed: "Failed to Create note",
      }}
      bodies={{
        streaming: "Creating...",
        available: () => "Creating...",
        done: () => (noteId ? <DisplaySimpleNote entryId={noteId} /> : "Note created"),
      }}
    />
  );
}

export const RenderSearchTool = withToolPart(SearchTool);
export const RenderFactCheckTool = withToolPart(FactCheckTool);
export const RenderFetchSimilarWebContentTool = withToolPart(FetchSimilarWebContentTool);
export const RenderNotesSearchTool = withToolPart(NotesSearchTool);
export const RenderNotesReadTool = withToolPart(NotesReadTool);
export const RenderNotesCreateTool = withToolPart(NotesCreateTool);

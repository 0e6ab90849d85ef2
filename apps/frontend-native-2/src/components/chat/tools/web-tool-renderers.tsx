import { aiToolFetchWebContent, aiToolMemorySearch, aiToolWebSearch } from "@sundew/shared-model";
import { ArchiveIcon, GlobeIcon, SearchIcon } from "lucide-react";
import { ChatMarkdown } from "./chat-markdown";
import { searchKindLabel } from "./tool-labels";
import {
  highlightedSources,
  queryOrRaw,
  queryToolBodies,
  RawToolIODisplay,
  ToolPartFrame,
  WebSourceChips,
  withToolPart,
} from "./tool-frame";
import { useToolIO } from "./use-tool-part";
import type { ToolPart } from "./tool-io";

function WebSearchTool({ part }: { part: ToolPart }) {
  const { input, output, rawInput, rawOutput } = useToolIO(part, aiToolWebSearch, { log: true });
  const kind = searchKindLabel(input?.kind);
  const query = queryOrRaw(
    input && { opening: `Searched ${kind} with query: `, text: input.query },
    "Used search tool with params:",
    rawInput,
  );
  return (
    <ToolPartFrame
      part={part}
      icon={SearchIcon}
      titles={{
        streaming: "Searching web...",
        available: `Searching ${kind}`,
        done: `${kind} search complete`,
        failed: "Failed to do web search",
      }}
      bodies={queryToolBodies({
        streaming: "Searching...",
        query,
        rawOutput,
        result:
          output &&
          (() => {
            const chips = <WebSourceChips items={highlightedSources(output.results)} />;
            return output.answer ? (
              <>
                <div>Answer:</div>
                <ChatMarkdown>{output.answer}</ChatMarkdown>
                <div>Citations:</div>
                {chips}
              </>
            ) : (
              <>
                <div>Looked at following sites</div>
                {chips}
              </>
            );
          }),
      })}
    />
  );
}

function FetchWebContentTool({ part }: { part: ToolPart }) {
  const { input, output, rawInput, rawOutput } = useToolIO(part, aiToolFetchWebContent);
  return (
    <ToolPartFrame
      part={part}
      icon={GlobeIcon}
      titles={{ streaming: "Browsing...", available: "Browsing...", done: "Browsed web", failed: "Failed to browse web" }}
      bodies={{
        streaming: "Browsing...",
        available: () =>
          input ? (
            <>
              <div>Looking sites:</div>
              <WebSourceChips items={input.urls.map((url) => ({ url, title: url, description: "Fetching content..." }))} />
            </>
          ) : (
            <RawToolIODisplay title="Used web content tool with params:" data={rawInput} />
          ),
        done: () =>
          output ? (
            <>
              <div>Looked sites:</div>
              <WebSourceChips items={output.map((result) => ({ url: result.url, title: result.title, description: "" }))} />
            </>
          ) : (
            <RawToolIODisplay title="Raw results:" data={rawOutput} />
          ),
      }}
    />
  );
}

function MemorySearchTool({ part }: { part: ToolPart }) {
  const { input, output, rawInput, rawOutput } = useToolIO(part, aiToolMemorySearch);
  return (
    <ToolPartFrame
      part={part}
      icon={ArchiveIcon}
      titles={{
        streaming: "Looking for memories...",
        available: "Looking for memories...",
        done: "Memory lookup done",
        failed: "Failed to lookup memories",
      }}
      bodies={queryToolBodies({
        streaming: "Searching memories...",
        query: queryOrRaw(
          input && { opening: "Memory search tool with query: ", text: input.query },
          "Used memory search tool with params:",
          rawInput,
        ),
        rawOutput,
        result:
          output &&
          (() => (
            <>
              <div>{`Found ${output.length} matching memories`}</div>
              {output.map((item, index) => (
                <div key={index}>{item.memory}</div>
              ))}
            </>
          )),
      })}
    />
  );
}

export const RenderWebSearchTool = withToolPart(WebSearchTool);
export const RenderFetchWebContentTool = withToolPart(FetchWebContentTool);
export const RenderMemorySearchTool = withToolPart(MemorySearchTool);

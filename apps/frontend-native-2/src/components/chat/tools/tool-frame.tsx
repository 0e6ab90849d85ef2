import type { ToolPartState } from "@sundew/jazz-schema";
import { ChevronDownIcon, ChevronRightIcon, type LucideIcon } from "lucide-react";
import { useState, type ReactNode } from "react";
import { CodeBlock } from "@/components/ui/code-block";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from "@/components/ui/collapsible";
import { Source, SourceContent, SourceTrigger } from "@/components/ui/source";
import type { ToolPart } from "./tool-io";
import { useToolPart } from "./use-tool-part";

/** The collapsible frame of one tool call: icon, title and chevron; the body when opened. */
export function ToolRenderContainer({ title, body, icon: Icon }: { title: ReactNode; body: ReactNode; icon: LucideIcon }) {
  const [open, setOpen] = useState(false);
  const Chevron = open ? ChevronDownIcon : ChevronRightIcon;
  return (
    <Collapsible open={open} onOpenChange={setOpen} className="w-full">
      <CollapsibleTrigger className="flex items-center gap-1 text-xs text-muted-foreground hover:text-foreground">
        <Icon className="size-3.5 shrink-0" aria-hidden />
        <span>{title}</span>
        <Chevron className="size-3.5 shrink-0" aria-hidden />
      </CollapsibleTrigger>
      <CollapsibleContent data-tool-body="" className="mt-1 flex flex-col gap-1 rounded-md border bg-muted p-2 text-xs">{body}</CollapsibleContent>
    </Collapsible>
  );
}

/** Texts of a tool's title in each state of its part. */
export interface ToolTitles {
  streaming: string;
  available: string;
  done: string;
  failed: string;
}

const TITLE_OF_STATE: Record<ToolPartState, keyof ToolTitles> = {
  "input-streaming": "streaming",
  "input-available": "available",
  "output-available": "done",
  "output-error": "failed",
};

/** Bodies of a tool in the states before the output, and with it; the error body is shared. */
export interface ToolBodies {
  streaming: ReactNode;
  available: () => ReactNode;
  done: () => ReactNode;
}

/** The frame of a tool part with the title and body of its current state. */
export function ToolPartFrame({
  part,
  icon,
  titles,
  bodies,
}: {
  part: ToolPart;
  icon: LucideIcon;
  titles: ToolTitles;
  bodies: ToolBodies;
}) {
  const body =
    part.state === "output-error"
      ? `Error occurred: ${part.errorText}`
      : part.state === "input-streaming"
        ? bodies.streaming
        : part.state === "input-available"
          ? bodies.available()
          : bodies.done();
  return <ToolRenderContainer icon={icon} title={titles[TITLE_OF_STATE[part.state]]} body={body} />;
}

/** A caption and the value as indented JSON (an absent value prints as null). */
export function RawToolIODisplay({ title, data }: { title: string; data: unknown }) {
  return (
    <div className="flex flex-col gap-1">
      <div>{title}</div>
      <CodeBlock language="json" value={JSON.stringify(data ?? null, null, 2)} />
    </div>
  );
}

/** A fixed opening followed by the query in double quotes. */
export function QueryLine({ opening, query }: { opening: string; query: string }) {
  return <div>{`${opening}"${query}"`}</div>;
}

export interface WebSourceItem {
  url: string;
  title: string;
  description: string;
}

/** One source chip per page, with favicon, hover title and description. */
export function WebSourceChips({ items }: { items: readonly WebSourceItem[] }) {
  return (
    <div className="flex flex-wrap gap-1">
      {items.map((item, index) => (
        <Source key={`${index}-${item.url}`} href={item.url}>
          <SourceTrigger showFavicon />
          <SourceContent title={item.title} description={item.description} />
        </Source>
      ))}
    </div>
  );
}

/** Chips of page search results: the first highlight as description. */
export function highlightedSources(results: readonly { url: string; title: string; highlights: string[] }[]) {
  return results.map((result) => ({ url: result.url, title: result.title, description: result.highlights[0] ?? "" }));
}

export interface ToolRendererProps {
  toolPartId: string;
}

/** Renders the loaded part with `View`; nothing while the part loads. */
export function withToolPart(View: (props: { part: ToolPart }) => ReactNode) {
  return function ToolRenderer({ toolPartId }: ToolRendererProps) {
    const part = useToolPart(toolPartId);
    return part ? <View part={part} /> : null;
  };
}


/** The query line of a valid input, or the raw input under `invalidCaption`. */
export function queryOrRaw(query: { opening: string; text: string } | null, invalidCaption: string, rawInput: unknown) {
  return query ? (
    <QueryLine opening={query.opening} query={query.text} />
  ) : (
    <RawToolIODisplay title={invalidCaption} data={rawInput} />
  );
}

/**
 * Bodies of a tool that runs a query: the query while it runs; when done the query again
 * (`doneQuery`, the same by default), then the result, or the raw output when it is invalid.
 */
export function queryToolBodies({
  streaming,
  query,
  doneQuery = query,
  rawOutput,
  result,
}: {
  streaming: string;
  query: ReactNode;
  doneQuery?: ReactNode;
  rawOutput: unknown;
  /** The result of a valid output, or null for an invalid one. */
  result: (() => ReactNode) | null;
}): ToolBodies {
  return {
    streaming,
    available: () => query,
    done: () => (
      <>
        {doneQuery}
        {result ? result() : <RawToolIODisplay title="Raw results:" data={rawOutput} />}
      </>
    ),
  };
}

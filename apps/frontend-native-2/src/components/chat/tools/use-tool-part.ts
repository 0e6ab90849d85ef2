import { ChatMessageToolUIPart } from "@sundew/jazz-schema";
import { useCoState } from "jazz-tools/react";
import { useMemo } from "react";
import type { z } from "zod";
import { parseToolInputOutput, parseToolInputOutputJson, type ParsedToolIO, type ToolPart } from "./tool-io";

/** A tool part with its input and output texts; a text that fails to load counts as absent. Null while loading. */
export function useToolPart(toolPartId: string): ToolPart | null {
  const part = useCoState(ChatMessageToolUIPart, toolPartId, {
    resolve: { inputV2: { $onError: "catch" }, outputV2: { $onError: "catch" } },
  });
  return part.$isLoaded ? part : null;
}

/** The part's input and output checked against a tool's contract, parsed once per change of the part. */
export function useToolIO<I, O>(
  part: ToolPart,
  spec: { key: string; inputSchema: z.ZodType<I>; outputSchema: z.ZodType<O> },
  { log = false }: { log?: boolean } = {},
): ParsedToolIO<I, O> {
  return useMemo(
    () => parseToolInputOutput(part, spec.inputSchema, spec.outputSchema, log ? spec.key : undefined),
    [part, spec, log],
  );
}

/** The part's input and output as plain JSON, for tools without a contract. */
export function useToolJson(part: ToolPart) {
  return useMemo(() => parseToolInputOutputJson(part), [part]);
}

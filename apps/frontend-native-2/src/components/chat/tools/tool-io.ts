import type { ChatMessageToolUIPart } from "@sundew/jazz-schema";
import { tryCatch } from "@sundew/utils";
import type { CoPlainText, MaybeLoaded } from "jazz-tools";
import type { z } from "zod";
import { logger } from "@/logger";

/** A tool part as the renderers read it: its JSON text fields loaded where they could be. */
export type ToolPart = Pick<ChatMessageToolUIPart, "typeName" | "state" | "errorText"> & {
  inputV2?: MaybeLoaded<CoPlainText> | null;
  outputV2?: MaybeLoaded<CoPlainText> | null;
};

function parseJsonField(value: MaybeLoaded<CoPlainText> | null | undefined): unknown {
  if (!value?.$isLoaded) return null;
  const parsed = tryCatch(() => JSON.parse(value.toString()) as unknown);
  return parsed.error ? null : parsed.result;
}

/** The part's input and output as JSON values; null when absent, not loaded or not JSON. */
export function parseToolInputOutputJson(part: ToolPart): { input: unknown; output: unknown } {
  return { input: parseJsonField(part.inputV2), output: parseJsonField(part.outputV2) };
}

export interface ParsedToolIO<I, O> {
  /** The validated input with the schema's defaults, or null when absent or invalid. */
  input: I | null;
  output: O | null;
  rawInput: unknown;
  rawOutput: unknown;
}

/** Validates a JSON value; false, 0, null and "" count as absent and are not validated. */
function validate<T>(value: unknown, schema: z.ZodType<T>): { data: T | null; error: unknown } {
  if (!value) return { data: null, error: null };
  const result = schema.safeParse(value);
  return result.success ? { data: result.data, error: null } : { data: null, error: result.error };
}

/**
 * The part's input and output checked against a tool's schemas. With `logAs` a value
 * that breaks the contract is logged under that tool name.
 */
export function parseToolInputOutput<I, O>(
  part: ToolPart,
  inputSchema: z.ZodType<I>,
  outputSchema: z.ZodType<O>,
  logAs?: string,
): ParsedToolIO<I, O> {
  const { input: rawInput, output: rawOutput } = parseToolInputOutputJson(part);
  const input = validate(rawInput, inputSchema);
  const output = validate(rawOutput, outputSchema);
  if (logAs && input.error) {
    logger().error("Invalid input data in tool call", { toolName: logAs, input: rawInput, error: input.error });
  }
  if (logAs && output.error) {
    logger().error("Invalid output data in tool call", { toolName: logAs, output: rawOutput, error: output.error });
  }
  return { input: input.data, output: output.data, rawInput, rawOutput };
}

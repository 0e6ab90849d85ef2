import type { LogRecord } from "@logtape/logtape";
import { aiToolWebSearch, aiToolWorkspaceSnapshot } from "@sundew/shared-model";
import { messageOf, startLogCapture, stopLogCapture } from "@sundew/utils/testing";
import type { CoPlainText } from "jazz-tools";
import { parseToolInputOutput, parseToolInputOutputJson, type ToolPart } from "./tool-io";

const records: LogRecord[] = [];
beforeEach(() => startLogCapture(records));
afterEach(() => stopLogCapture());

const text = (value: string) => ({ $isLoaded: true, toString: () => value }) as unknown as CoPlainText;
const part = (input?: string, output?: string): ToolPart => ({
  typeName: "web_search",
  state: "output-available",
  errorText: "",
  inputV2: input === undefined ? undefined : text(input),
  outputV2: output === undefined ? undefined : text(output),
});

describe("parseToolInputOutputJson", () => {
  it.each([
    ["valid JSON", part('{"a":1}', "[1]"), { input: { a: 1 }, output: [1] }],
    ["JSON cut off", part('{"query": "ca', "[1"), { input: null, output: null }],
    ["absent texts", part(), { input: null, output: null }],
    ["a text that did not load", { ...part(), inputV2: { $isLoaded: false } as never }, { input: null, output: null }],
  ])("%s", (_name, value, parsed) => {
    expect(parseToolInputOutputJson(value)).toEqual(parsed);
  });
});

describe("parseToolInputOutput", () => {
  it("applies the schema's defaults to a valid value", () => {
    const io = parseToolInputOutput(part('{"include":{}}'), aiToolWorkspaceSnapshot.inputSchema, aiToolWorkspaceSnapshot.outputSchema);
    expect(io.input?.include).toEqual({
      users: true,
      tags: true,
      collections: true,
      recentNotes: { limit: 10, by: "all" },
      recentTodoItems: { limit: 10, status: "open", by: "all" },
    });
  });

  it.each([["false"], ["0"], ["null"], ['""']])("the JSON value %s counts as absent: not validated, kept raw", (json) => {
    const io = parseToolInputOutput(part(json), aiToolWebSearch.inputSchema, aiToolWebSearch.outputSchema, "web_search");
    expect(io.input).toBeNull();
    expect(io.rawInput).toEqual(JSON.parse(json));
    expect(records.map(messageOf)).toEqual([]);
  });

  it("logs a value that breaks the contract under the tool's name when asked", () => {
    const io = parseToolInputOutput(
      part('{"query":"x","kind":"nope"}', '{"results":"none"}'),
      aiToolWebSearch.inputSchema,
      aiToolWebSearch.outputSchema,
      "web_search",
    );
    expect([io.input, io.output]).toEqual([null, null]);
    expect(records.map(messageOf)).toEqual(["Invalid input data in tool call", "Invalid output data in tool call"]);
    expect(records[0].properties).toMatchObject({ toolName: "web_search", input: { query: "x", kind: "nope" } });
    expect(records[1].properties).toMatchObject({ toolName: "web_search", output: { results: "none" } });
  });

  it("logs nothing without a tool name", () => {
    parseToolInputOutput(part('{"query":1}'), aiToolWebSearch.inputSchema, aiToolWebSearch.outputSchema);
    expect(records).toHaveLength(0);
  });
});

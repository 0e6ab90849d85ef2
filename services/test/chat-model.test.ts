import { createServer, type IncomingMessage } from "node:http";
import type { AddressInfo } from "node:net";
import { afterEach, describe, expect, it } from "vitest";
import { BuiltInModel, parsePlainRequest } from "../src/backend/model-builtin.ts";
import { EndpointModel, endpointSettingsFromEnv, ModelEndpointError, serverSentData, ThinkSplitter } from "../src/backend/model-openai.ts";
import { NOTE_TOOLS_OFF, WEB_UNAVAILABLE, type ConversationItem, type ModelContext } from "../src/backend/model.ts";

const ALL_TOOLS = ["workspace_snapshot", "workspace_read_bulk", "workspace_search_agent", "workspace_create_objects", "workspace_update_relations"].map((name) => ({
  name,
  description: "",
  parameters: {},
}));
const context = (over: Partial<ModelContext> = {}): ModelContext => ({ tools: ALL_TOOLS, webAccess: false, ...over });
const user = (content: string): ConversationItem => ({ role: "user", content });
const NOTE = "https://notes.example/ws/co_zws/notes/co_znote";

describe("the built-in model", () => {
  it.each([
    ["create a note titled Birthday plans", { kind: "create", object: "note", title: "Birthday plans", body: "" }],
    ['Please create a new note called "Trip" saying pack the tent.', { kind: "create", object: "note", title: "Trip", body: "pack the tent" }],
    ["make a note: buy milk", { kind: "create", object: "note", title: "", body: "buy milk" }],
    ["add a todo item called Book the ferry", { kind: "create", object: "todoitem", title: "Book the ferry", body: "" }],
    ["create a tag named travel", { kind: "create", object: "tag", title: "travel", body: "" }],
    ["create a folder Holidays", { kind: "create", object: "collection", title: "Holidays", body: "" }],
    ["link Trip to Paris to tag travel", { kind: "link", action: "link", note: "Trip to Paris", target: "travel", targetKind: "tag" }],
    ["add note Shopping to collection Home", { kind: "link", action: "link", note: "Shopping", target: "Home", targetKind: "collection" }],
    ["tag Garden plan with outdoors", { kind: "link", action: "link", note: "Garden plan", target: "outdoors", targetKind: "tag" }],
    ["remove Garden plan from the collection Home", { kind: "link", action: "unlink", note: "Garden plan", target: "Home", targetKind: "collection" }],
    ["read the note Garden plan", { kind: "read", note: "Garden plan" }],
    ["give me an overview of the workspace", { kind: "overview" }],
    ["search the web for tomato prices", { kind: "web", query: "search the web for tomato prices" }],
    ["find notes about tomatoes", { kind: "search", query: "tomatoes" }],
    ["What did I ask earlier about tomato sauce?", { kind: "memory", query: "tomato sauce" }],
    ["do you remember the ferry", { kind: "memory", query: "do you remember the ferry" }],
    ["Where are the tomatoes?", { kind: "search", query: "Where are the tomatoes" }],
    ["Add milk to my shopping list", { kind: "link", action: "link", note: "milk", target: "shopping list", targetKind: null }],
    ["tag Trip to Rome with adventure", { kind: "link", action: "link", note: "Trip to Rome", target: "adventure", targetKind: "tag" }],
    ["What are my open todos?", { kind: "todos", status: "open" }],
    ["list my tasks", { kind: "todos", status: "open" }],
    ["which todo items are done", { kind: "todos", status: "completed" }],
    ["explain the <div> tag", { kind: "search", query: "explain the <div> tag" }],
  ])("reads %j", (question, request) => {
    expect(parsePlainRequest(question)).toEqual(request);
  });

  it.each([
    ["long runs of spaces", `add ${" ".repeat(100_000)}milk to ${" ".repeat(100_000)}list`, "link"],
    ["a long run of full stops", `a${".".repeat(100_000)}b`, "search"],
    ["many separators", `tag ${"to ".repeat(50_000)}with y`, "link"],
    ["a long text after a create", `create a note titled ${"word ".repeat(50_000)}saying x`, "create"],
  ])("reads a message with %s in linear time", (_name, question, kind) => {
    const started = performance.now();
    expect(parsePlainRequest(question).kind).toBe(kind);
    // A pattern that backtracks through the run takes tens of seconds here.
    expect(performance.now() - started).toBeLessThan(3_000);
  });

  it("creates a note with escaped markup in one step, then says what it created", async () => {
    const model = new BuiltInModel();
    const conversation = [user("create a note titled <b>Plans</b> saying a & b")];
    const first = await model.next(conversation, context());
    expect(first.toolCalls.map((c) => c.name)).toEqual(["workspace_create_objects"]);
    expect(JSON.parse(first.toolCalls[0].arguments)).toEqual({ objects: [{ kind: "note", text: "<h1>&lt;b&gt;Plans&lt;/b&gt;</h1><p>a &amp; b</p>" }] });
    conversation.push(
      { role: "assistant", content: "", toolCalls: first.toolCalls },
      { role: "tool", toolCallId: first.toolCalls[0].id, name: "workspace_create_objects", content: JSON.stringify({ results: [{ id: NOTE, title: "Plans", meta: {} }] }) },
    );
    const second = await model.next(conversation, context());
    expect(second).toEqual({ text: `I created the note [Plans](${NOTE}).`, toolCalls: [] });
  });

  it("links in two steps: finds the note and the tag, then updates the relation", async () => {
    const model = new BuiltInModel();
    const conversation: ConversationItem[] = [user("link Garden plan to tag outdoors")];
    const first = await model.next(conversation, context());
    expect(first.toolCalls.map((c) => c.name)).toEqual(["workspace_snapshot", "workspace_search_agent"]);
    const tag = "https://notes.example/ws/co_zws/tags/co_ztag";
    conversation.push(
      { role: "assistant", content: "", toolCalls: first.toolCalls },
      { role: "tool", toolCallId: first.toolCalls[0].id, name: "workspace_snapshot", content: JSON.stringify({ tags: [{ id: tag, title: "Outdoors", meta: {} }], collections: [] }) },
      { role: "tool", toolCallId: first.toolCalls[1].id, name: "workspace_search_agent", content: JSON.stringify({ summary: "", results: [{ id: NOTE, title: "Garden plan", meta: {} }] }) },
    );
    const second = await model.next(conversation, context());
    expect(second.toolCalls.map((c) => JSON.parse(c.arguments))).toEqual([{ operations: [{ action: "link", relation: "note_to_tag", fromId: NOTE, toId: tag }] }]);
  });

  it.each([
    ["note tools off, web on", context({ tools: [], webAccess: true }), "find tomatoes", NOTE_TOOLS_OFF],
    ["note tools off, web off", context({ tools: [] }), "create a note titled X", NOTE_TOOLS_OFF],
    ["a web question with web access", context({ webAccess: true }), "search the web for news", `${WEB_UNAVAILABLE} I can only look into the notes of this workspace.`],
    ["a web question without web access", context(), "search the web for news", "Web access is turned off for this chat."],
    ["memory without the memory tool", context(), "what did we discuss about tomatoes", "Memory of earlier chats is turned off for this chat."],
  ])("answers without tools when %s", async (_name, ctx, question, text) => {
    expect(await new BuiltInModel().next([user(question)], ctx)).toEqual({ text, toolCalls: [] });
  });

  it("says what went wrong when a tool failed", async () => {
    const conversation: ConversationItem[] = [
      user("find tomatoes"),
      { role: "assistant", content: "", toolCalls: [{ id: "c1", name: "workspace_search_agent", arguments: "{}" }] },
      { role: "tool", toolCallId: "c1", name: "workspace_search_agent", content: JSON.stringify({ error: "Not a member of this workspace" }) },
    ];
    expect((await new BuiltInModel().next(conversation, context())).text).toBe("I could not do that: Not a member of this workspace");
  });
});

describe("the OpenAI-compatible endpoint", () => {
  let close: (() => void) | null = null;
  afterEach(() => close?.());

  async function endpoint(answer: (body: any, req: IncomingMessage) => { status: number; json?: unknown }) {
    const seen: Array<{ body: any; auth: string | undefined; path: string | undefined }> = [];
    const server = createServer(async (req, res) => {
      let raw = "";
      for await (const chunk of req) raw += chunk;
      const body = JSON.parse(raw);
      seen.push({ body, auth: req.headers.authorization, path: req.url });
      const { status, json } = answer(body, req);
      res.writeHead(status, { "content-type": "application/json" }).end(JSON.stringify(json ?? {}));
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    close = () => server.close();
    return { baseUrl: `http://127.0.0.1:${(server.address() as AddressInfo).port}/v1`, seen };
  }

  it("sends the conversation and the tools, and reads text and tool calls", async () => {
    const { baseUrl, seen } = await endpoint(() => ({
      status: 200,
      json: { choices: [{ message: { content: null, tool_calls: [{ id: "t1", type: "function", function: { name: "workspace_search_agent", arguments: '{"query":"x"}' } }] } }] },
    }));
    const model = new EndpointModel({ baseUrl, apiKey: "sk-test-secret", model: "local-model" });
    const step = await model.next(
      [
        { role: "system", content: "s" },
        user("q"),
        { role: "assistant", content: "", toolCalls: [{ id: "t0", name: "workspace_snapshot", arguments: "{}" }] },
        { role: "tool", toolCallId: "t0", name: "workspace_snapshot", content: "{}" },
      ],
      context({ tools: [{ name: "workspace_search_agent", description: "Search", parameters: { type: "object" } }] }),
    );
    expect(step).toEqual({ text: "", toolCalls: [{ id: "t1", name: "workspace_search_agent", arguments: '{"query":"x"}' }] });
    expect(seen[0].path).toBe("/v1/chat/completions");
    expect(seen[0].auth).toBe("Bearer sk-test-secret");
    expect(seen[0].body).toEqual({
      model: "local-model",
      stream: true,
      messages: [
        { role: "system", content: "s" },
        { role: "user", content: "q" },
        { role: "assistant", content: null, tool_calls: [{ id: "t0", type: "function", function: { name: "workspace_snapshot", arguments: "{}" } }] },
        { role: "tool", tool_call_id: "t0", content: "{}" },
      ],
      tools: [{ type: "function", function: { name: "workspace_search_agent", description: "Search", parameters: { type: "object" } } }],
    });
  });

  it.each([
    ["an error status", { status: 401, json: { error: "bad key sk-test-secret" } }, "The language model answered 401"],
    ["an answer without choices", { status: 200, json: { choices: [] } }, "The language model's answer could not be read"],
  ])("fails on %s with a message that does not hold the key", async (_name, answer, message) => {
    const { baseUrl } = await endpoint(() => answer);
    const model = new EndpointModel({ baseUrl, apiKey: "sk-test-secret", model: "m" });
    const error = await model.next([user("q")], context()).catch((e) => e);
    expect(error).toBeInstanceOf(ModelEndpointError);
    expect(error.message).toBe(message);
  });

  it.each([
    ["nothing set: the built-in model", {}, null],
    ["no model name: the built-in model", { SUNDEW_AI_BASE_URL: "http://127.0.0.1:9/v1" }, null],
    ["address, key and model", { SUNDEW_AI_BASE_URL: "http://127.0.0.1:9/v1/", SUNDEW_AI_API_KEY: "k", SUNDEW_AI_MODEL: "m" }, { baseUrl: "http://127.0.0.1:9/v1", apiKey: "k", model: "m" }],
  ])("settings from the environment: %s", (_name, env, settings) => {
    expect(endpointSettingsFromEnv(env)).toEqual(settings);
  });

  it("refuses an endpoint address that is not http(s)", () => {
    expect(() => endpointSettingsFromEnv({ SUNDEW_AI_BASE_URL: "file:///etc", SUNDEW_AI_MODEL: "m" })).toThrow(/http\(s\)/);
  });

  it.each([
    ["a time-out in milliseconds", "5000", { timeoutMs: 5000 }],
    ["an empty time-out: the default", "", {}],
  ])("settings from the environment: %s", (_name, timeout, extra) => {
    expect(endpointSettingsFromEnv({ SUNDEW_AI_BASE_URL: "http://127.0.0.1:9/v1", SUNDEW_AI_MODEL: "m", SUNDEW_AI_TIMEOUT_MS: timeout })).toEqual({
      baseUrl: "http://127.0.0.1:9/v1",
      apiKey: "",
      model: "m",
      ...extra,
    });
  });

  it.each(["0", "-5", "2s", "1e3", "99999999999"])("refuses the time-out %j", (timeout) => {
    expect(() => endpointSettingsFromEnv({ SUNDEW_AI_BASE_URL: "http://127.0.0.1:9/v1", SUNDEW_AI_MODEL: "m", SUNDEW_AI_TIMEOUT_MS: timeout })).toThrow(/SUNDEW_AI_TIMEOUT_MS/);
  });
});

describe("a streaming OpenAI-compatible endpoint", () => {
  let close: (() => void) | null = null;
  afterEach(() => close?.());

  type Write = string | { waitFor: Promise<unknown> } | { pauseMs: number };
  /** An endpoint answering with server-sent events: each chunk a data line, with waits in between. */
  async function sseEndpoint(script: Write[], contentType = "text/event-stream") {
    const seen: any[] = [];
    const server = createServer(async (req, res) => {
      let raw = "";
      for await (const chunk of req) raw += chunk;
      seen.push(JSON.parse(raw));
      res.writeHead(200, { "content-type": contentType });
      for (const write of script) {
        if (typeof write === "string") res.write(write);
        else if ("waitFor" in write) await write.waitFor;
        else await new Promise((r) => setTimeout(r, write.pauseMs));
      }
      res.end();
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    close = () => server.closeAllConnections?.() ?? server.close();
    const baseUrl = `http://127.0.0.1:${(server.address() as AddressInfo).port}/v1`;
    return { baseUrl, seen };
  }
  const event = (delta: unknown) => `data: ${JSON.stringify({ choices: [{ index: 0, delta }] })}\n\n`;
  const recorder = () => {
    const pieces: Array<["text" | "reasoning", string]> = [];
    return { pieces, stream: { text: (d: string) => pieces.push(["text", d]), reasoning: (d: string) => pieces.push(["reasoning", d]) } };
  };

  it("hands on answer and think block piece by piece, and puts together tool calls sent in pieces, with or without an id", async () => {
    const { baseUrl, seen } = await sseEndpoint([
      event({ role: "assistant", content: "<thi" }),
      event({ content: "nk>Look in the" }),
      event({ content: " notes</thi" }),
      event({ content: "nk>\n\nI will " }),
      event({ content: "search." }),
      event({ tool_calls: [{ index: 0, type: "function", function: { name: "workspace_search_agent", arguments: "" } }] }),
      event({ tool_calls: [{ index: 0, function: { arguments: '{"query":' } }] }),
      event({ tool_calls: [{ index: 0, function: { arguments: '"milk"}' } }] }),
      event({ tool_calls: [{ index: 1, id: "t2", function: { name: "workspace_snapshot", arguments: "{}" } }] }),
      "data: [DONE]\n\n",
    ]);
    const { pieces, stream } = recorder();
    const step = await new EndpointModel({ baseUrl, apiKey: "", model: "m" }).next([user("q")], context({ stream }));
    expect(seen[0].stream).toBe(true);
    expect(pieces).toEqual([
      ["reasoning", "Look in the"],
      ["reasoning", " notes"],
      ["text", "I will "],
      ["text", "search."],
    ]);
    expect(step.text).toBe("I will search.");
    expect(step.reasoning).toBe("Look in the notes");
    expect(step.toolCalls).toEqual([
      { id: expect.stringMatching(/^call_[0-9a-f]{16}$/), name: "workspace_search_agent", arguments: '{"query":"milk"}' },
      { id: "t2", name: "workspace_snapshot", arguments: "{}" },
    ]);
  });

  it.each([
    ["llama.cpp's reasoning_content", { reasoning_content: "thinking" }],
    ["Ollama's reasoning", { reasoning: "thinking" }],
  ])("reads %s into the reasoning, not the answer", async (_name, delta) => {
    const { baseUrl } = await sseEndpoint([event(delta), event({ content: "answer" }), "data: [DONE]\n\n"]);
    const { pieces, stream } = recorder();
    const step = await new EndpointModel({ baseUrl, apiKey: "", model: "m" }).next([user("q")], context({ stream }));
    expect([step.text, step.reasoning, pieces]).toEqual(["answer", "thinking", [["reasoning", "thinking"], ["text", "answer"]]]);
  });

  it("tool calls without an index or id, each whole in one piece (as Ollama sends them), get ids of their own", async () => {
    const { baseUrl } = await sseEndpoint([
      event({ tool_calls: [{ function: { name: "workspace_snapshot", arguments: "{}" } }, { function: { name: "workspace_search_agent", arguments: '{"query":"a"}' } }] }),
      "data: [DONE]\n\n",
    ]);
    const step = await new EndpointModel({ baseUrl, apiKey: "", model: "m" }).next([user("q")], context());
    expect(step.toolCalls.map((c) => [c.name, c.arguments])).toEqual([
      ["workspace_snapshot", "{}"],
      ["workspace_search_agent", '{"query":"a"}'],
    ]);
    expect(new Set(step.toolCalls.map((c) => c.id)).size).toBe(2);
  });

  it("hands on the first piece while the endpoint is still writing", async () => {
    let firstPiece: (text: string) => void = () => {};
    const arrived = new Promise<string>((resolve) => (firstPiece = resolve));
    const { baseUrl } = await sseEndpoint([event({ content: "Hel" }), { waitFor: arrived }, event({ content: "lo" }), "data: [DONE]\n\n"]);
    const step = await new EndpointModel({ baseUrl, apiKey: "", model: "m" }).next([user("q")], context({ stream: { text: (d) => firstPiece(d), reasoning: () => {} } }));
    expect([await arrived, step.text]).toEqual(["Hel", "Hello"]);
  });

  it("reads an endpoint that answers in one JSON document, with its reasoning and a tool call without an id", async () => {
    const answer = { choices: [{ message: { content: "<think>hm</think>Done.", tool_calls: [{ function: { name: "workspace_snapshot", arguments: "" } }] } }] };
    const { baseUrl } = await sseEndpoint([JSON.stringify(answer)], "application/json");
    const step = await new EndpointModel({ baseUrl, apiKey: "", model: "m" }).next([user("q")], context());
    expect(step).toEqual({ text: "Done.", reasoning: "hm", toolCalls: [{ id: expect.stringMatching(/^call_/), name: "workspace_snapshot", arguments: "{}" }] });
  });

  it.each([
    ["no answer at all", [{ pauseMs: 2_000 }] as Write[], "The language model did not answer within 300 ms"],
    ["an answer that stops coming", [event({ content: "a" }), { pauseMs: 2_000 }] as Write[], "The language model did not answer within 300 ms"],
    ["a piece that is not JSON", ["data: {oops\n\n"] as Write[], "The language model's answer could not be read"],
  ])("fails on %s", async (_name, script, message) => {
    const { baseUrl } = await sseEndpoint(script);
    const error = await new EndpointModel({ baseUrl, apiKey: "", model: "m", timeoutMs: 300 }).next([user("q")], context()).catch((e) => e);
    expect(error).toBeInstanceOf(ModelEndpointError);
    expect(error.message).toBe(message);
  });

  it("waits longer than the time-out in all for an answer that keeps coming", async () => {
    const script: Write[] = Array.from({ length: 6 }, (_, i) => [event({ content: `${i}` }), { pauseMs: 150 }] as Write[]).flat();
    const { baseUrl } = await sseEndpoint([...script, "data: [DONE]\n\n"]);
    const step = await new EndpointModel({ baseUrl, apiKey: "", model: "m", timeoutMs: 400 }).next([user("q")], context());
    expect(step.text).toBe("012345");
  });

  it.each([
    ["pieces split anywhere", ["data: a", "b\n", "\ndata: c\r\n\r\n"], ["ab", "c"]],
    ["several data lines make one event; comments and other fields are left aside", [": ping\nevent: x\ndata: 1\ndata: 2\n\n"], ["1\n2"]],
    ["a last event without its blank line", ["data: end"], ["end"]],
  ])("server-sent events: %s", async (_name, pieces, events) => {
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        for (const piece of pieces) controller.enqueue(new TextEncoder().encode(piece));
        controller.close();
      },
    });
    const seen: string[] = [];
    for await (const data of serverSentData(body)) seen.push(data);
    expect(seen).toEqual(events);
  });

  it.each([
    ["no think block", ["plain ", "answer"], "plain answer", ""],
    ["a think block first, tags cut between pieces", ["<", "think>a", "b</", "think>", "\n\nc"], "c", "ab"],
    ["a think block in the middle", ["x <think>y</think> z"], "x z", "y"],
    ["a lone angle bracket is text", ["a < b", " and c<"], "a < b and c<", ""],
  ])("think blocks: %s", (_name, pieces, text, reasoning) => {
    const out = { text: "", reasoning: "" };
    const splitter = new ThinkSplitter({ text: (d) => (out.text += d), reasoning: (d) => (out.reasoning += d) });
    for (const piece of pieces) splitter.push(piece);
    splitter.end();
    expect(out).toEqual({ text, reasoning });
  });
});

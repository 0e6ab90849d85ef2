import type { LogRecord } from "@logtape/logtape";
import { ChatMessageToolUIPart, type ToolPartState } from "@sundew/jazz-schema";
import { sdObjectId, workspaceActions } from "@sundew/shared-model";
import { messageOf, startLogCapture, stopLogCapture } from "@sundew/utils/testing";
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { co } from "jazz-tools";
import { renderInWorkspace } from "@/test-support/router";
import { chatFixture, chatWrapper, testEnvironment, type ChatFixture } from "../chat-test-support";
import { RenderToolPart } from "./render-tool-part";

// Records go through an in-process sync server; under a full parallel run that takes seconds.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const records: LogRecord[] = [];
beforeEach(() => startLogCapture(records));
afterEach(() => stopLogCapture());

let fixture: ChatFixture;
beforeEach(async () => {
  fixture = await chatFixture();
});

interface ToolCall {
  typeName: string;
  state: ToolPartState;
  input?: unknown;
  output?: unknown;
  /** Stored as is instead of as JSON. */
  rawInputText?: string;
  errorText?: string;
}

function toolPart({ typeName, state, input, output, rawInputText, errorText = "" }: ToolCall) {
  const owner = fixture.chats.$jazz.owner;
  const json = (value: unknown) => (value === undefined ? undefined : co.plainText().create(JSON.stringify(value), owner));
  return ChatMessageToolUIPart.create(
    {
      type: "tool",
      typeName,
      text: co.richText().create("", owner),
      toolCallId: "call_1",
      state,
      input: null,
      output: null,
      inputV2: rawInputText !== undefined ? co.plainText().create(rawInputText, owner) : json(input),
      outputV2: json(output),
      errorText,
      providerExecuted: false,
    },
    owner,
  );
}

/** Renders the part, waits for its title and opens the frame; returns the frame's text. */
async function renderOpened(call: ToolCall, title: string) {
  const part = toolPart(call);
  const Wrapper = chatWrapper(fixture.me, testEnvironment(fixture));
  const view = renderInWorkspace(
    <Wrapper>
      <RenderToolPart toolPartId={part.$jazz.id} />
    </Wrapper>,
    `/app/${fixture.workspaceId}`,
  );
  const trigger = await screen.findByText(title, {}, { timeout: 20_000 });
  await act(async () => fireEvent.click(trigger));
  return view.container;
}

const bodyLines = (container: HTMLElement) =>
  [...container.querySelectorAll("[data-tool-body] div")]
    .filter((element) => element.children.length === 0)
    .map((element) => element.textContent);

const noteUrl = (id: string) => sdObjectId(fixture.workspaceId, "notes", id);
const tagUrl = (id: string) => sdObjectId(fixture.workspaceId, "tags", id);
const page = (url: string, title: string, highlights: string[] = []) => ({
  url,
  title,
  author: null,
  publishedDate: null,
  text: null,
  highlights,
});

// Title of each tool in each state, for a part without input or output.
const TITLES: [typeName: string, streaming: string, available: string, done: string, failed: string][] = [
  ["web_search", "Searching web...", "Searching Web", "Web search complete", "Failed to do web search"],
  ["fetch_web_content", "Browsing...", "Browsing...", "Browsed web", "Failed to browse web"],
  ["cross_chat_memory_search", "Looking for memories...", "Looking for memories...", "Memory lookup done", "Failed to lookup memories"],
  ["workspace_snapshot", "Reading Workspace Data...", "Reading Workspace Data...", "Read Workspace Data", "Failed to Read Workspace Data"],
  ["workspace_read_bulk", "Reading Workspace Files...", "Reading Workspace Files...", "Read Workspace Files", "Failed to Read Workspace Files"],
  ["workspace_search_agent", "Searching workspace...", "Searching workspace...", "Searched workspace", "Failed to search workspace"],
  ["workspace_create_objects", "Creating...", "Creating", "Created", "Failed create."],
  ["workspace_update_relations", "Editing...", "Editing 0 Notes", "Edited 0 Notes", "Failed edit"],
  ["search", "Searching web...", "Searching Web", "Web search complete", "Failed to do web search"],
  ["webanswer", "Fact checking...", "Fact checking...", "Fact check complete", "Failed to fact check"],
  ["fetch_web_similar_pages", "Finding similar sites...", "Finding similar sites...", "Looked at similar sites", "Failed to find similar sites"],
  ["search_notes", "Searching notes...", "Searching notes...", "Searched notes", "Failed to search notes"],
  ["read_note", "Reading note...", "Reading note...", "Read note", "Failed to read note"],
  ["create_note", "Creating note...", "Creating note...", "Created note", "Failed to Create note"],
  ["my_tool", "Using tool: my_tool", "Using tool: my_tool", "Used tool: my_tool", "Failed to use tool: my_tool"],
];
const STATES: ToolPartState[] = ["input-streaming", "input-available", "output-available", "output-error"];

describe("titles follow the part's state", () => {
  it.each(
    TITLES.flatMap(([typeName, ...titles]) =>
      STATES.map((state, index) => ({ typeName, state, title: titles[index] })),
    ),
  )("$typeName in $state: $title", async ({ typeName, state, title }) => {
    const container = await renderOpened({ typeName, state, errorText: "quota exceeded" }, title);
    const body = container.querySelector("[data-tool-body]")?.textContent;
    if (state === "output-error") expect(body).toBe("Error occurred: quota exceeded");
    else expect(body).not.toContain("Error occurred");
  });

  it.each<[string, ToolCall, string]>([
    ["web search names the kind", { typeName: "web_search", state: "input-available", input: { query: "cats", kind: "news" } }, "Searching News"],
    ["web search done names the kind", { typeName: "web_search", state: "output-available", input: { query: "c", kind: "pdf" }, output: { results: [] } }, "available PDF's search complete"],
    ["deprecated search names the category", { typeName: "search", state: "input-available", input: { searchQuery: "q", category: "github" } }, "Searching GitHub"],
  ])("%s", async (_name, call, title) => {
    await renderOpened(call, title);
  });
});

describe("bodies", () => {
  it("web search with an answer: the query line, the answer, and one chip per result", async () => {
    const container = await renderOpened(
      {
        typeName: "web_search",
        state: "output-available",
        input: { query: "capital of France", kind: "answer" },
        output: {
          answer: "**Paris**",
          results: [page("https://www.example.com/paris", "Paris", ["The capital"]), page("https://b.org/x", "B")],
        },
      },
      "Answer search complete",
    );
    expect(bodyLines(container)).toContain('Searched Answer with query: "capital of France"');
    expect(container.textContent).toContain("Answer:");
    expect(container.querySelector("strong")?.textContent).toBe("Paris");
    expect(container.textContent).toContain("Citations:");
    const links = [...container.querySelectorAll("a[target=_blank]")].map((a) => [a.getAttribute("href"), a.textContent]);
    expect(links).toEqual([
      ["https://www.example.com/paris", "example.com"],
      ["https://b.org/x", "b.org"],
    ]);
  });

  it("web search without answer lists the sites it looked at", async () => {
    const container = await renderOpened(
      {
        typeName: "web_search",
        state: "output-available",
        input: { query: "q", kind: "web" },
        output: { results: [page("https://a.com", "A")] },
      },
      "Web search complete",
    );
    expect(bodyLines(container)).toContain("Looked at following sites");
    expect(container.textContent).not.toContain("Answer:");
  });

  it("web search whose input JSON is cut off: title with Web, body the raw display of null", async () => {
    const container = await renderOpened(
      { typeName: "web_search", state: "input-available", rawInputText: '{"query": "cat' },
      "Searching Web",
    );
    expect(container.textContent).toContain("Used search tool with params:");
    expect(container.querySelector("[data-tool-body]")?.textContent).toContain("null");
  });

  it("web search with input that breaks the contract logs it and shows the raw input", async () => {
    const container = await renderOpened(
      { typeName: "web_search", state: "input-available", input: { query: 5, kind: "web" } },
      "Searching Web",
    );
    expect(container.textContent).toContain("Used search tool with params:");
    expect(container.textContent).toContain('"query": 5');
    expect(records.map(messageOf)).toContain("Invalid input data in tool call");
  });

  it.each<[string, unknown, string[]]>([
    ["an empty include lists all five groups", { include: {} }, ["Reading:", "Tags", "Collections", "Users", "Recent Notes", "Recent Todos"]],
    [
      "a recent notes limit of 0 omits Recent Notes",
      { include: { recentNotes: { limit: 0 }, users: false } },
      ["Reading:", "Tags", "Collections", "Recent Todos"],
    ],
  ])("workspace snapshot: %s", async (_name, input, lines) => {
    const container = await renderOpened({ typeName: "workspace_snapshot", state: "input-available", input }, "Reading Workspace Data...");
    expect(bodyLines(container)).toEqual(lines);
  });

  it("create objects: kind count in the title, one link per created object", async () => {
    const objects = [
      { kind: "note", text: "<p>a</p>" },
      { kind: "todoitem", text: "<p>b</p>" },
      { kind: "note", text: "<p>c</p>" },
      { kind: "collection", name: "C", description: "<p>d</p>" },
    ];
    const container = await renderOpened(
      {
        typeName: "workspace_create_objects",
        state: "output-available",
        input: { objects },
        output: { results: [{ id: noteUrl("co_zA"), title: "First note", meta: {} }] },
      },
      "Created Notes (2), Todo item and Collection",
    );
    expect(container.textContent).toContain("First note");
    expect(container.querySelector("a[href*=co_zA]")).not.toBeNull();
  });

  it("update relations: one note edited three times counts once; an edit that failed is marked with its message", async () => {
    const note = noteUrl("co_zNote");
    const operations = ["co_zT1", "co_zT2", "co_zT3"].map((tag) => ({
      action: "link",
      relation: "note_to_tag",
      fromId: note,
      toId: tagUrl(tag),
    }));
    const container = await renderOpened(
      {
        typeName: "workspace_update_relations",
        state: "output-available",
        input: { operations },
        output: {
          results: [
            { ...operations[0], status: "linked" },
            { ...operations[1], status: "error", message: "Tag not found" },
          ],
        },
      },
      "Edited 1 Note",
    );
    const lines = [...container.querySelectorAll("[data-relation-status]")];
    expect(lines.map((line) => line.getAttribute("data-relation-status"))).toEqual(["linked", "error"]);
    // Records that cannot be found still show a label, the fallback once they are known to be missing.
    expect(lines[0].textContent).toBe("Added Tag Loading... to Note Loading...");
    await waitFor(() => expect(lines[0].textContent).toBe("Added Tag <unnamed> to Note <Note>"), { timeout: 15_000 });
    await waitFor(() => expect(lines[1].textContent).toBe("Added Tag <unnamed> to Note <Note> (failed: Tag not found)"), { timeout: 15_000 });
    expect(lines[1].querySelector(".text-destructive")).not.toBeNull();
  });

  it("read note with a canonical note address shows that note's card", async () => {
    const actions = workspaceActions({ clerkUserId: "user_me", workspace: fixture.workspace as never, loadAs: fixture.me });
    const note = actions.newNote({ text: "<h1>Groceries</h1><p>milk</p>" });
    const container = await renderOpened(
      { typeName: "read_note", state: "input-available", input: { idOrUrl: noteUrl(note.$jazz.id) } },
      "Reading note...",
    );
    await waitFor(() => expect(container.querySelector("[data-tool-body] [role=link]")?.textContent).toContain("Groceries"));
  });

  it("read note with a canonical tag address shows the raw input", async () => {
    const container = await renderOpened(
      { typeName: "read_note", state: "input-available", input: { idOrUrl: tagUrl("co_zTag") } },
      "Reading note...",
    );
    expect(container.textContent).toContain("Used note read tool params:");
  });

  it("create note without a usable address says Note created", async () => {
    const container = await renderOpened(
      { typeName: "create_note", state: "output-available", output: { noteUrl: "not a url" } },
      "Created note",
    );
    expect(container.querySelector("[data-tool-body]")?.textContent).toBe("Note created");
  });

  it("an unknown tool shows what it was called with and what it got", async () => {
    const container = await renderOpened(
      { typeName: "my_tool", state: "output-available", input: { a: 1 }, output: { b: 2 } },
      "Used tool: my_tool",
    );
    const text = container.querySelector("[data-tool-body]")?.textContent ?? "";
    expect(text).toContain("Called tool with");
    expect(text).toContain('"a": 1');
    expect(text).toContain("Got:");
    expect(text).toContain('"b": 2');
  });

  it("fetch web content while running: one chip per address it fetches", async () => {
    const container = await renderOpened(
      { typeName: "fetch_web_content", state: "input-available", input: { urls: ["https://x.org/a", "javascript:alert(1)"] } },
      "Browsing...",
    );
    expect(bodyLines(container)).toContain("Looking sites:");
    expect([...container.querySelectorAll("a[target=_blank]")].map((a) => a.getAttribute("href"))).toEqual([
      "https://x.org/a",
    ]);
  });

  it("memory search lists each memory on its own line", async () => {
    const container = await renderOpened(
      {
        typeName: "cross_chat_memory_search",
        state: "output-available",
        input: { query: "dog" },
        output: [{ memory: "Has a dog named Rex" }, { memory: "Likes walks" }],
      },
      "Memory lookup done",
    );
    expect(bodyLines(container)).toEqual([
      'Memory search tool with query: "dog"',
      "Found 2 matching memories",
      "Has a dog named Rex",
      "Likes walks",
    ]);
  });
});

it("a part migrated without a usable state shows that its data is not available", async () => {
  const part = toolPart({ typeName: "web_search", state: "input-available" });
  part.$jazz.raw.set("state", undefined as never);
  const loaded = await ChatMessageToolUIPart.load(part.$jazz.id);
  assert(loaded.$isLoaded);
  const Wrapper = chatWrapper(fixture.me, testEnvironment(fixture));
  const view = renderInWorkspace(
    <Wrapper>
      <RenderToolPart toolPartId={part.$jazz.id} />
    </Wrapper>,
    `/app/${fixture.workspaceId}`,
  );
  await act(async () => fireEvent.click(await screen.findByText("Failed to do web search", {}, { timeout: 20_000 })));
  expect(view.container.textContent).toContain("Error occurred: Tool call data not available");
});

import {
  AI_TOOL_SPECS,
  aiToolWebSearch,
  aiToolWorkspaceReadBulk,
  aiToolWorkspaceSnapshot,
  aiToolWorkspaceUpdateRelations,
  NOTES_WEB_ORIGIN,
  WebSearchArgsSchema,
} from "../src/index.ts";

const noteId = `${NOTES_WEB_ORIGIN}/ws/co_zW/notes/co_zN`;
const tagId = `${NOTES_WEB_ORIGIN}/ws/co_zW/tags/co_zT`;
const sdObject = { id: noteId, title: "Plan", meta: { author: "Ann" } };
const page = {
  url: "https://example.com/a",
  title: "A",
  author: null,
  publishedDate: "2026-01-01",
  text: "body",
  highlights: ["b"],
};
const pageSearchResult = {
  score: 0.5,
  url: "https://example.com/a",
  title: "A",
  publishedDate: null,
  author: "Ann",
  highlights: [],
  highlightScores: [],
};
const operation = { action: "link", relation: "note_to_tag", fromId: noteId, toId: tagId };

type Example = { input: unknown[]; badInput: unknown[]; output: unknown[]; badOutput: unknown[] };

// For each tool: inputs and outputs its contract accepts, and malformed ones it refuses.
const EXAMPLES: Record<(typeof AI_TOOL_SPECS)[number]["key"], Example> = {
  search: {
    input: [{ searchQuery: "jazz" }, { searchQuery: "jazz", category: "news" }],
    badInput: [{}, { searchQuery: "jazz", category: "web" }],
    output: [[pageSearchResult], []],
    badOutput: [[{ ...pageSearchResult, score: "high" }], {}],
  },
  webanswer: {
    input: [{ question: "Who?" }],
    badInput: [{ question: "" }, { q: "Who?" }],
    output: [{ answer: "Ann", citations: [{ url: "u", title: "t", publishedDate: null, author: null }] }],
    badOutput: [{ answer: "Ann" }, { answer: 1, citations: [] }],
  },
  fetch_web_similar_pages: {
    input: [{ url: "https://example.com" }, { url: "https://example.com", highlightQuery: "x" }],
    badInput: [{ url: "not a url" }, {}],
    output: [[pageSearchResult]],
    badOutput: [[{ url: "u" }]],
  },
  search_notes: {
    input: [{ query: "budget" }],
    badInput: [{ query: "" }],
    output: [[{ noteId: "co_zN", title: "Plan", url: noteId }]],
    badOutput: [[{ noteId: "co_zN", title: "Plan", url: "plan" }]],
  },
  read_note: {
    input: [{ idOrUrl: "co_zN" }, { idOrUrl: noteId }],
    badInput: [{ idOrUrl: 5 }, {}],
    output: [
      null,
      {
        noteId: "co_zN",
        createdAt: "2026-01-01",
        createdBy: "user_1",
        title: "Plan",
        text: "<p>x</p>",
        tags: [{ tagId: "co_zT", name: "work", description: "" }],
        collections: [{ collectionId: "co_zC", name: "c", description: "" }],
        url: noteId,
      },
    ],
    badOutput: [{ noteId: "co_zN" }, undefined],
  },
  create_note: {
    input: [{ text: "<p>hi</p>" }],
    badInput: [{ text: "" }, {}],
    output: [{ noteUrl: noteId }],
    badOutput: [{ noteUrl: "co_zN" }],
  },
  web_search: {
    input: [
      { query: "jazz", kind: "web" },
      { query: "https://example.com", kind: "similar sites" },
    ],
    badInput: [{ query: "jazz" }, { query: "jazz", kind: "blog" }],
    output: [{ results: [page] }, { answer: "yes", results: [] }],
    badOutput: [{ results: [{ ...page, url: "nope" }] }, { answer: "yes" }],
  },
  fetch_web_content: {
    input: [{ urls: ["https://a.example"] }, { urls: Array(10).fill("https://a.example"), highlightQuery: "x" }],
    badInput: [{ urls: [] }, { urls: Array(11).fill("https://a.example") }, {}],
    output: [[page], []],
    badOutput: [{ results: [page] }, [{ ...page, highlights: "b" }]],
  },
  cross_chat_memory_search: {
    input: [{ query: "what did I say" }],
    badInput: [{}],
    output: [[{ memory: "you said x" }]],
    badOutput: [[{ text: "x" }]],
  },
  workspace_snapshot: {
    input: [{ include: {} }, { include: { users: false, recentNotes: { limit: 0, by: ["user_1"] } } }],
    badInput: [{}, { include: { recentNotes: { limit: -1 } } }, { include: { recentTodoItems: { status: "done" } } }],
    output: [{}, { users: [sdObject], recentNotes: [] }],
    badOutput: [{ tags: [{ ...sdObject, id: "https://x.example/" }] }],
  },
  workspace_read_bulk: {
    input: [{ urlIds: [noteId] }, { urlIds: [], fields: ["content"] }],
    badInput: [{}, { urlIds: [noteId], fields: ["title"] }],
    output: [{ results: [{ ...sdObject, content: "x", relations: { tags: [{ ...sdObject, id: tagId }] } }] }],
    badOutput: [{ results: [{ ...sdObject, meta: { n: 1 } }] }, {}],
  },
  workspace_search_agent: {
    input: [{ query: "budget" }],
    badInput: [{ q: "budget" }],
    output: [{ summary: "Found one", results: [sdObject] }],
    badOutput: [{ results: [sdObject] }],
  },
  workspace_create_objects: {
    input: [
      {
        objects: [
          { kind: "note", text: "<p>n</p>" },
          { kind: "todoitem", text: "<p>t</p>", parentId: noteId },
          { kind: "tag", name: "work", description: "<p>d</p>" },
          { kind: "collection", name: "c", description: "<p>d</p>" },
        ],
      },
      { objects: [] },
    ],
    badInput: [
      { objects: [{ kind: "tag", name: "work", description: "" }] },
      { objects: [{ kind: "note", text: "" }] },
      { objects: [{ kind: "user", name: "x" }] },
      { objects: [{ kind: "collection", name: "c" }] },
    ],
    output: [{ results: [sdObject] }],
    badOutput: [{ results: [{ title: "x", meta: {} }] }],
  },
  workspace_update_relations: {
    input: [{ operations: [operation] }, { operations: [operation, { ...operation, action: "unlink" }], returnUpdated: true }],
    badInput: [{ operations: [] }, { operations: [{ ...operation, relation: "tag_to_note" }] }, {}],
    output: [
      { results: [{ ...operation, status: "linked" }] },
      { results: [{ ...operation, status: "error", message: "no such note" }], updated: [sdObject] },
    ],
    badOutput: [{ results: [{ ...operation, status: "done" }] }, { results: [{ status: "linked" }] }],
  },
};

describe.each(AI_TOOL_SPECS.map((spec) => [spec.key, spec] as const))("tool %s", (key, spec) => {
  const examples = EXAMPLES[key];
  test.each(examples.input.map((value) => [JSON.stringify(value), value]))("accepts input %s", (_, value) => {
    expect(spec.inputSchema.safeParse(value).success).toBe(true);
  });
  test.each(examples.badInput.map((value) => [JSON.stringify(value), value]))("refuses input %s", (_, value) => {
    expect(spec.inputSchema.safeParse(value).success).toBe(false);
  });
  test.each(examples.output.map((value) => [JSON.stringify(value), value]))("accepts output %s", (_, value) => {
    expect(spec.outputSchema.safeParse(value).success).toBe(true);
  });
  test.each(examples.badOutput.map((value) => [JSON.stringify(value), value]))("refuses output %s", (_, value) => {
    expect(spec.outputSchema.safeParse(value).success).toBe(false);
  });
});

describe("tool contracts", () => {
  test("the fourteen keys, in the order the chat view tries them", () => {
    expect(AI_TOOL_SPECS.map((spec) => spec.key)).toEqual([
      "search",
      "webanswer",
      "fetch_web_similar_pages",
      "search_notes",
      "read_note",
      "create_note",
      "web_search",
      "fetch_web_content",
      "cross_chat_memory_search",
      "workspace_snapshot",
      "workspace_read_bulk",
      "workspace_search_agent",
      "workspace_create_objects",
      "workspace_update_relations",
    ]);
  });

  test("a snapshot of an empty include fills every default", () => {
    expect(aiToolWorkspaceSnapshot.inputSchema.parse({ include: {} })).toEqual({
      include: {
        users: true,
        tags: true,
        collections: true,
        recentNotes: { limit: 10, by: "all" },
        recentTodoItems: { limit: 10, status: "open", by: "all" },
      },
    });
    expect(aiToolWorkspaceSnapshot.inputSchema.parse({ include: { recentNotes: { by: "me" } } }).include.recentNotes)
      .toEqual({ limit: 10, by: "me" });
  });

  test("defaults of read-bulk fields and of returnUpdated", () => {
    expect(aiToolWorkspaceReadBulk.inputSchema.parse({ urlIds: [noteId] }).fields).toEqual(["content", "relations"]);
    expect(aiToolWorkspaceUpdateRelations.inputSchema.parse({ operations: [operation] }).returnUpdated).toBe(false);
  });

  test("the web search kind's description lists each kind on its own line and ends with a line break", () => {
    const description = WebSearchArgsSchema.shape.kind.description ?? "";
    const lines = description.split("\n");
    expect(lines[0]).toBe("Category of search:");
    expect(lines[1]).toBe('- "web" \u2014 Generic web search');
    expect(lines[12]).toBe('- "financial report" \u2014 Annual/quarterly reports, SEC filings, investor decks');
    expect(lines).toHaveLength(14);
    expect(description.endsWith("\n")).toBe(true);
    expect(aiToolWebSearch.inputSchema).toBe(WebSearchArgsSchema);
  });

  test("descriptions that name the identifier format use the configured origin", () => {
    expect(aiToolWorkspaceReadBulk.inputSchema.shape.urlIds.description).toContain(
      `${NOTES_WEB_ORIGIN}/ws/{workspaceId}/{objectKind}/{objectId}`,
    );
  });
});

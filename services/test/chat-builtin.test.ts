import { Quest } from "@sundew/jazz-schema";
import { sdObjectId } from "@sundew/shared-model";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { WorkspaceTools } from "../src/backend/chat-tools.ts";
import { BuiltInModel } from "../src/backend/model-builtin.ts";
import { NOTE_TOOLS_OFF, WEB_UNAVAILABLE, type ConversationItem } from "../src/backend/model.ts";
import { backEndSees, personalWorkspace } from "./support/chat-workspace.ts";
import { signUpUser, startStack, type Stack, type TestUser } from "./support/stack.ts";

/**
 * The built-in model over a small workspace with the real tools: what each question makes it call, and what
 * it answers. Object names in braces in the expected answers stand for links to those objects.
 */
describe("the built-in model over a workspace", () => {
  let stack: Stack;
  let owner: TestUser;
  let tools: WorkspaceTools;
  /** Canonical ids of the fixture's objects by their titles. */
  const objects = new Map<string, string>();

  beforeAll(async () => {
    stack = await startStack();
    owner = await signUpUser(stack, "builtin-owner@example.com");
    const { wsId, actions } = await personalWorkspace(stack, owner, "Assistant fixture");
    const notes = [
      ["Trip to Paris", "Train on Friday"],
      ["Trip to Rome", "Flights booked"],
      ["Packing list", "Tent and boots for the holiday trip"],
      ["Shopping list", "Bread, eggs and milk"],
      ["Economy report", "Inflation fell in spring"],
      ["Café visits", "The best croissants"],
    ];
    for (const [title, body] of notes) objects.set(title, sdObjectId(wsId, "notes", actions.newNote({ text: `<h1>${title}</h1><p>${body}</p>` }).$jazz.id));
    objects.set("travel", sdObjectId(wsId, "tags", actions.createNewTag({ name: "travel" })));
    objects.set("reading", sdObjectId(wsId, "tags", actions.createNewTag({ name: "reading" })));
    objects.set("Reading", sdObjectId(wsId, "collections", await actions.createNewCollection({ name: "Reading" })));
    const done = await actions.newTodo({ text: "<p>Book ferry</p>" });
    objects.set("Book ferry", sdObjectId(wsId, "todoitems", done));
    for (const title of ["Buy seeds", "Call the plumber"]) objects.set(title, sdObjectId(wsId, "todoitems", await actions.newTodo({ text: `<p>${title}</p>` })));
    const quest = await Quest.load(done, { loadAs: owner.account });
    if (quest.$isLoaded) quest.$jazz.set("completed", true);
    await backEndSees(stack, owner, wsId, notes.length);
    await vi.waitFor(
      async () => {
        const seen = await Quest.load(done, { loadAs: stack.backend.worker.account });
        if (!seen.$isLoaded || !seen.completed) throw new Error("the back end does not see the completed todo item yet");
      },
      { timeout: 20_000 },
    );
    tools = await WorkspaceTools.open(stack.backend.worker.account, wsId, owner.userId);
  });
  afterAll(async () => {
    owner?.closeSync();
    await stack?.stop();
  });

  /** The answer with each {name} replaced by the markdown link to that fixture object. */
  const expand = (text: string) =>
    text.replace(/\{([^}]+)\}/g, (_, title: string) => {
      const id = objects.get(title);
      if (!id) throw new Error(`no fixture object ${title}`);
      return `[${title}](${id})`;
    });

  /** Runs one question to its answer as a chat run would: each tool call the model asks for is run for real. */
  async function converse(question: string, { webAccess = false, noteTools = true } = {}) {
    const model = new BuiltInModel();
    const offered = noteTools ? tools.tools({ workspace: true }) : [];
    const context = { tools: offered.map((t) => ({ name: t.key, description: t.description, parameters: {} })), webAccess };
    const conversation: ConversationItem[] = [{ role: "user", content: question }];
    const calls: string[] = [];
    for (let step = 0; step < 8; step++) {
      const next = await model.next(conversation, context);
      conversation.push({ role: "assistant", content: next.text, toolCalls: next.toolCalls });
      if (next.toolCalls.length === 0) return { calls, text: next.text };
      for (const call of next.toolCalls) {
        const input = JSON.parse(call.arguments);
        calls.push(call.name === "workspace_search_agent" ? `${call.name}: ${input.query}` : call.name);
        const tool = offered.find((t) => t.key === call.name)!;
        const output = await tool.run(input).catch((err: Error) => ({ error: err.message }));
        conversation.push({ role: "tool", toolCallId: call.id, name: call.name, content: JSON.stringify(output) });
      }
    }
    throw new Error("the model did not finish within eight steps");
  }

  const SNAP = "workspace_snapshot";
  const SEARCH = "workspace_search_agent";
  const RELATE = "workspace_update_relations";

  it.each([
    // Changes only what the user named without doubt, and says what it changed.
    ["tag Packing list with travel", [SNAP, `${SEARCH}: Packing list`, RELATE], "Done: I linked the note {Packing list} to the tag {travel}."],
    ["add Economy report to collection Reading", [SNAP, `${SEARCH}: Economy report`, RELATE], "Done: I linked the note {Economy report} to the collection {Reading}."],
    ['untag "Packing list" from travel', [SNAP, `${SEARCH}: Packing list`, RELATE], "Done: I unlinked the note {Packing list} from the tag {travel}."],
    // Asks when a name fits several.
    ["tag Trip with travel", [SNAP, `${SEARCH}: Trip`], 'Several notes fit "Trip": {Trip to Rome}, {Trip to Paris}. Which one do you mean? Tell me its full title.'],
    ["put Economy report in reading", [SNAP, `${SEARCH}: Economy report`], 'Several objects fit "reading": the tag {reading}, the collection {Reading}. Which one do you mean?'],
    // Refuses to guess: a note that only mentions the name is not the note named.
    ["tag Holiday with travel", [SNAP, `${SEARCH}: Holiday`], 'I found no note titled "Holiday", so I changed nothing. This note mentions it: {Packing list}. Tell me the title of the note you mean.'],
    ["link Garden plan to tag travel", [SNAP, `${SEARCH}: Garden plan`], 'I found no note titled "Garden plan", so I changed nothing.'],
    ["tag Trip to Rome with adventure", [SNAP, `${SEARCH}: Trip to Rome`], 'I found no tag called "adventure" in this workspace, so I changed nothing.'],
    [
      "Add milk to my shopping list",
      [SNAP, `${SEARCH}: milk`, `${SEARCH}: shopping list`],
      "I cannot change the text of the note {Shopping list}, so I changed nothing. I can create notes, todo items, tags and collections, and link a note to a tag, a collection or a todo item.",
    ],
    // Reads only the note named.
    ["read the note Shopping list", [`${SEARCH}: Shopping list`, "workspace_read_bulk"], "{Shopping list}:\n\n# Shopping list\n\nBread, eggs and milk"],
    ["read the note Trip", [`${SEARCH}: Trip`], 'Several notes fit "Trip": {Trip to Rome}, {Trip to Paris}. Which one do you mean? Tell me its full title.'],
    // Todo questions are answered from the todo items.
    ["What are my open todos?", [SNAP], "Your open todo items:\n\n- {Call the plumber}\n- {Buy seeds}"],
    ["Which todos are completed?", [SNAP], "Your completed todo items:\n\n- {Book ferry}"],
    // Search: whole words, no accents or case, common words left out, most terms first.
    ["Where is my economy report?", [`${SEARCH}: Where is my economy report`], "These notes of the workspace match your question:\n\n- {Economy report}"],
    ["find notes about CAFE", [`${SEARCH}: CAFE`], "These notes of the workspace match your question:\n\n- {Café visits}"],
    ["find trip train", [`${SEARCH}: trip train`], "These notes of the workspace match your question:\n\n- {Trip to Paris}\n- {Trip to Rome}\n- {Packing list}"],
    ["find notes about my", [`${SEARCH}: my`], "I found no note in this workspace that matches your question."],
  ])("%j", async (question, calls, answer) => {
    const seen = await converse(question);
    expect(seen).toEqual({ calls, text: expand(answer) });
  });

  it.each([
    ["a question about the notes says nothing of the web", "find notes about croissants", { webAccess: true }, [`${SEARCH}: croissants`], "These notes of the workspace match your question:\n\n- {Café visits}"],
    ["a question for the web says the web is out of reach", "search the web for croissant recipes", { webAccess: true }, [], `${WEB_UNAVAILABLE} I can only look into the notes of this workspace.`],
    ["note tools off, web on: only the note tools are mentioned", "find notes about croissants", { webAccess: true, noteTools: false }, [], NOTE_TOOLS_OFF],
  ])("the web: %s", async (_name, question, flags, calls, answer) => {
    expect(await converse(question, flags)).toEqual({ calls, text: expand(answer) });
  });

  it("a link it reports is on the note afterwards, and a refused one changed nothing", async () => {
    await converse("tag Trip to Paris with travel");
    await converse("tag Holiday with travel");
    const { results } = await tools.readBulk({ urlIds: [objects.get("Trip to Paris")!, objects.get("Packing list")!], fields: ["relations"] });
    expect(results.map((n) => [n.title, n.relations?.tags?.map((t) => t.title)])).toEqual([
      ["Trip to Paris", ["travel"]],
      ["Packing list", []],
    ]);
  });
});

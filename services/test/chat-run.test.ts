import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { co } from "jazz-tools";
import { Chat, Entry, SundewWorkspace } from "@sundew/jazz-schema";
import { sdObjectId } from "@sundew/shared-model";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { ChatRunner, stepLimitText } from "../src/backend/chat-run.ts";
import { noteTitle } from "../src/backend/chat-tools.ts";
import type { ChatModel, ModelStep } from "../src/backend/model.ts";
import { EndpointModel } from "../src/backend/model-openai.ts";
import { backEndSees, chatAsking, partsOf, personalWorkspace, postRunChat, settledChat } from "./support/chat-workspace.ts";
import { signUpUser, startStack, type Stack, type TestUser } from "./support/stack.ts";

describe("chat runs", () => {
  let stack: Stack;
  let owner: TestUser;
  let guest: TestUser;
  let wsId: string;
  let otherWsId: string;
  const ids: Record<string, string> = {};

  beforeAll(async () => {
    stack = await startStack();
    owner = await signUpUser(stack, "run-owner@example.com");
    guest = await signUpUser(stack, "run-guest@example.com");
    const mine = await personalWorkspace(stack, owner, "Runs");
    wsId = mine.wsId;
    ids.garden = mine.actions.newNote({ text: "<h1>Garden plan</h1><p>Plant tomatoes in May</p>" }).$jazz.id;
    mine.actions.newNote({ text: "<h1>Shopping</h1><p>Bread and milk</p>" });
    ids.tag = mine.actions.createNewTag({ name: "outdoors" });
    await backEndSees(stack, owner, wsId, 2);
    const theirs = await personalWorkspace(stack, guest, "Elsewhere");
    otherWsId = theirs.wsId;
    ids.foreign = theirs.actions.newNote({ text: "<h1>Guest secret</h1>" }).$jazz.id;
    await backEndSees(stack, guest, otherWsId, 1);
  });
  afterAll(async () => {
    owner?.closeSync();
    guest?.closeSync();
    await stack?.stop();
  });

  const notesSeenByOwner = async (workspaceId = wsId) => {
    const ws = await SundewWorkspace.load(workspaceId, { resolve: { notes: { $each: { text: true } } }, loadAs: owner.account });
    return ws.$isLoaded ? ws.notes.map((n) => noteTitle(n.text.toString())) : [];
  };

  it("creates the note asked for, records the tool call and streams the answer in", async () => {
    const { chat, ids: body } = await chatAsking(owner, wsId, "Please create a note titled Birthday plans");
    const seen: string[] = [];
    const unsubscribe = Chat.subscribe(chat.$jazz.id, { resolve: { messages: { $each: { parts: { $each: { text: true, $onError: "catch" } } } } }, loadAs: owner.account }, (c) => {
      const part = c.messages.find((m) => m.$jazz.id === body.replyMessageId)?.parts.find((p) => p.$isLoaded && p.type === "text");
      const text = part?.$isLoaded && part.text.$isLoaded ? part.text.toString() : "";
      if (text && seen.at(-1) !== text) seen.push(text);
    });
    try {
      expect(await postRunChat(stack, owner.sdMainToken, body)).toBe(202);
      const settled = await settledChat(stack, owner, chat.$jazz.id);
      expect(settled.state).toBe("human");
      const parts = await partsOf(settled, body.replyMessageId, owner);
      expect(parts.map((p) => [p.type, p.typeName, p.state])).toEqual([
        ["tool", "workspace_create_objects", "output-available"],
        ["text", undefined, undefined],
      ]);
      expect(parts[0].input).toEqual({ objects: [{ kind: "note", text: "<h1>Birthday plans</h1>" }] });
      const created = (parts[0].output as { results: Array<{ id: string; title: string }> }).results;
      expect(created.map((r) => r.title)).toEqual(["Birthday plans"]);
      expect(parts[1].text).toBe(`I created the note [Birthday plans](${created[0].id}).`);
      await vi.waitFor(async () => expect(await notesSeenByOwner()).toContain("Birthday plans"), { timeout: 20_000 });

      await vi.waitFor(() => expect(seen.at(-1)).toBe(parts[1].text), { timeout: 20_000 });
      expect(seen.length).toBeGreaterThan(1);
      for (const text of seen) expect(parts[1].text.startsWith(text)).toBe(true);
    } finally {
      unsubscribe();
    }
  });

  it("finds notes through the search tool and answers with links to them", async () => {
    const { chat, ids: body } = await chatAsking(owner, wsId, "find notes about tomatoes", { useWebSearch: false });
    expect(await postRunChat(stack, owner.sdMainToken, body)).toBe(202);
    const parts = await partsOf(await settledChat(stack, owner, chat.$jazz.id), body.replyMessageId, owner);
    const garden = sdObjectId(wsId, "notes", ids.garden);
    expect(parts[0]).toMatchObject({ typeName: "workspace_search_agent", state: "output-available", input: { query: "tomatoes" } });
    expect((parts[0].output as { results: unknown[] }).results).toEqual([{ id: garden, title: "Garden plan", meta: {} }]);
    expect(parts[1].text).toBe(`These notes of the workspace match your question:\n\n- [Garden plan](${garden})`);
  });

  it("links a note to a tag named in the request, on both ends", async () => {
    const { chat, ids: body } = await chatAsking(owner, wsId, "link Garden plan to tag outdoors");
    expect(await postRunChat(stack, owner.sdMainToken, body)).toBe(202);
    const settled = await settledChat(stack, owner, chat.$jazz.id);
    const parts = await partsOf(settled, body.replyMessageId, owner);
    expect(parts.map((p) => p.typeName ?? p.type)).toEqual(["workspace_snapshot", "workspace_search_agent", "workspace_update_relations", "text"]);
    expect((parts[2].output as { results: Array<{ status: string }> }).results.map((r) => r.status)).toEqual(["linked"]);
    await vi.waitFor(
      async () => {
        const note = await Entry.load(ids.garden, { resolve: { tags: true }, loadAs: owner.account });
        expect(note.$isLoaded && note.tags.map((t) => t?.$jazz.id)).toEqual([ids.tag]);
      },
      { timeout: 20_000 },
    );
  });

  it("refuses a user who is not a member of the workspace and writes nothing", async () => {
    const { chat, ids: body } = await chatAsking(owner, wsId, "create a note titled Intruder");
    expect(await postRunChat(stack, guest.sdMainToken, body)).toBe(403);
    await Promise.all(stack.backend.runsInProgress());
    const c = await Chat.load(chat.$jazz.id, { resolve: { messages: { $each: { parts: true } } }, loadAs: owner.account });
    expect(c.$isLoaded && c.state).toBe("pending");
    expect(c.$isLoaded && c.messages.find((m) => m.$jazz.id === body.replyMessageId)!.parts.length).toBe(0);
    expect(await notesSeenByOwner()).not.toContain("Intruder");
  });

  describe("with other models", () => {
    /** A model that answers the given steps in order, and records what it was told. */
    function scripted(steps: Array<ModelStep | ((told: string) => Promise<ModelStep>)>) {
      const told: string[] = [];
      const model: ChatModel = {
        async next(conversation) {
          told.push(JSON.stringify(conversation));
          const step = steps.shift();
          if (!step) throw new Error("no more steps");
          return typeof step === "function" ? step(told.at(-1)!) : step;
        },
      };
      return { model, told };
    }

    /** The user's stop, written as the page writes it, once the back end's copy of the chat holds it. */
    async function stopUntilTheBackEndSees(chat: co.loaded<typeof Chat>) {
      chat.$jazz.set("cancelled", true);
      chat.$jazz.set("errorText", "AI generation cancelled");
      chat.$jazz.set("state", "error");
      await chat.$jazz.waitForSync();
      await vi.waitFor(async () => {
        const seen = await Chat.load(chat.$jazz.id, { loadAs: stack.backend.worker.account });
        if (!seen.$isLoaded || !seen.cancelled) throw new Error("the back end has not seen the stop");
      });
    }

    async function runWith(model: ChatModel, question: string) {
      const asked = await chatAsking(owner, wsId, question);
      const runner = new ChatRunner(stack.backend.worker.account, { model, streamPauseMs: 0 });
      const { done } = await runner.start({ userId: owner.userId, ...asked.ids });
      await done;
      const settled = await settledChat(stack, owner, asked.chat.$jazz.id);
      return { ...asked, settled, parts: await partsOf(settled, asked.ids.replyMessageId, owner) };
    }

    it("records a tool the chat does not offer, input that is not JSON and an object of another workspace as errors, and goes on", async () => {
      const foreign = sdObjectId(otherWsId, "notes", ids.foreign);
      const { model, told } = scripted([
        {
          text: "",
          toolCalls: [
            { id: "a", name: "web_search", arguments: '{"query":"x","kind":"web"}' },
            { id: "b", name: "workspace_search_agent", arguments: "{not json" },
            { id: "c", name: "workspace_read_bulk", arguments: JSON.stringify({ urlIds: [foreign] }) },
          ],
        },
        { text: "Sorry.", toolCalls: [] },
      ]);
      const { settled, parts } = await runWith(model, "anything");
      expect(settled.state).toBe("human");
      expect(parts.map((p) => [p.typeName ?? p.type, p.state ?? "", p.errorText ?? "", p.output])).toEqual([
        ["web_search", "output-error", "The tool web_search is not available in this chat", undefined],
        ["workspace_search_agent", "output-error", "The tool input is not valid JSON", undefined],
        ["workspace_read_bulk", "output-error", `Not an object of this workspace: ${foreign}`, undefined],
        ["text", "", "", undefined],
      ]);
      expect(told[1]).not.toContain("Guest secret");
      expect(told[1]).toContain("Not an object of this workspace");
    });

    it.each(["explain the <div> tag", "a <b>bold</b> & <script>x</script> claim", "1 < 2 > 0"])("hands the model what the user typed as text: %j", async (question) => {
      const { model, told } = scripted([{ text: "ok", toolCalls: [] }]);
      await runWith(model, question);
      const conversation = JSON.parse(told[0]) as Array<{ role: string; content: string }>;
      expect(conversation.filter((c) => c.role === "user").map((c) => c.content)).toEqual([question]);
    });

    it("says in the reply that it stopped at the step limit while the model still called tools", async () => {
      const searching = () => ({ text: "", toolCalls: [{ id: `s${Math.random()}`, name: "workspace_search_agent", arguments: '{"query":"tomatoes"}' }] });
      const asked = await chatAsking(owner, wsId, "keep searching");
      const runner = new ChatRunner(stack.backend.worker.account, { model: { next: async () => searching() }, streamPauseMs: 0, maxSteps: 2 });
      await (await runner.start({ userId: owner.userId, ...asked.ids })).done;
      const settled = await settledChat(stack, owner, asked.ids.chatId);
      const parts = await partsOf(settled, asked.ids.replyMessageId, owner);
      expect(settled.state).toBe("human");
      expect(parts.map((p) => p.typeName ?? p.text)).toEqual(["workspace_search_agent", "workspace_search_agent", stepLimitText(2)]);
      expect(stepLimitText(2)).toContain("2 steps");
    });

    it("a model that finishes on its last allowed step ends without the step-limit words", async () => {
      const { model } = scripted([{ text: "", toolCalls: [{ id: "s1", name: "workspace_search_agent", arguments: '{"query":"x"}' }] }, { text: "Found nothing.", toolCalls: [] }]);
      const asked = await chatAsking(owner, wsId, "search once");
      const runner = new ChatRunner(stack.backend.worker.account, { model, streamPauseMs: 0, maxSteps: 2 });
      await (await runner.start({ userId: owner.userId, ...asked.ids })).done;
      const parts = await partsOf(await settledChat(stack, owner, asked.ids.chatId), asked.ids.replyMessageId, owner);
      expect(parts.map((p) => p.typeName ?? p.text)).toEqual(["workspace_search_agent", "Found nothing."]);
    });

    it("writes a streaming model's reasoning and answer into the reply while the model is still writing", async () => {
      const asked = await chatAsking(owner, wsId, "think first");
      const shown = async () => {
        const c = await Chat.load(asked.ids.chatId, { resolve: { messages: { $each: { parts: { $each: { text: true, $onError: "catch" } } } } }, loadAs: owner.account });
        const reply = c.$isLoaded ? c.messages.find((m) => m.$jazz.id === asked.ids.replyMessageId) : undefined;
        return (reply?.parts ?? []).map((p) => (p.$isLoaded && "text" in p && p.text?.$isLoaded ? `${p.type}:${p.text.toString()}` : "?"));
      };
      const streaming: ChatModel = {
        async next(_conversation, { stream }) {
          stream!.reasoning("Which notes ");
          stream!.reasoning("hold tomatoes?");
          stream!.text("Tomatoes are ");
          await vi.waitFor(async () => expect(await shown()).toEqual(["reasoning:Which notes hold tomatoes?", "text:Tomatoes are "]), { timeout: 20_000 });
          stream!.text("in the garden plan.");
          return { text: "Tomatoes are in the garden plan.", reasoning: "Which notes hold tomatoes?", toolCalls: [] };
        },
      };
      const runner = new ChatRunner(stack.backend.worker.account, { model: streaming, streamPauseMs: 0 });
      await (await runner.start({ userId: owner.userId, ...asked.ids })).done;
      const settled = await settledChat(stack, owner, asked.ids.chatId);
      expect(settled.state).toBe("human");
      expect(await shown()).toEqual(["reasoning:Which notes hold tomatoes?", "text:Tomatoes are in the garden plan."]);
      const states = settled.messages.find((m) => m.$jazz.id === asked.ids.replyMessageId)!.parts.map((p) => p.$isLoaded && "state" in p && p.state);
      expect(states).toEqual(["done", "done"]);
    });

    it("a model that does not stream gives its reasoning before its answer", async () => {
      const { model } = scripted([{ text: "Answer.", reasoning: "Thought.", toolCalls: [] }]);
      const { parts } = await runWith(model, "anything");
      expect(parts.map((p) => [p.type, p.text])).toEqual([
        ["reasoning", "Thought."],
        ["text", "Answer."],
      ]);
    });

    it("ends in error with the model's failure as the reason", async () => {
      const { model } = scripted([]);
      const { settled } = await runWith(model, "anything");
      expect([settled.state, settled.errorText]).toEqual(["error", "no more steps"]);
    });

    it("stops writing once the user stops the chat, leaving the stop as the user wrote it", async () => {
      const { model } = scripted([
        async () => {
          const c = await Chat.load(current!, { loadAs: owner.account });
          if (!c.$isLoaded) throw new Error("chat not loaded");
          await stopUntilTheBackEndSees(c);
          return { text: "", toolCalls: [{ id: "x", name: "workspace_create_objects", arguments: JSON.stringify({ objects: [{ kind: "note", text: "<h1>After stop</h1>" }] }) }] };
        },
      ]);
      let current: string | null = null;
      const asked = await chatAsking(owner, wsId, "anything");
      current = asked.chat.$jazz.id;
      const runner = new ChatRunner(stack.backend.worker.account, { model, streamPauseMs: 0 });
      await (await runner.start({ userId: owner.userId, ...asked.ids })).done;
      const settled = await settledChat(stack, owner, current);
      expect([settled.state, settled.errorText, settled.cancelled]).toEqual(["error", "AI generation cancelled", true]);
      expect(await partsOf(settled, asked.ids.replyMessageId, owner)).toEqual([]);
      expect(await notesSeenByOwner()).not.toContain("After stop");
    });

    it("runs a retry once the back end's copy shows the stop lifted, though the call came first", async () => {
      const asked = await chatAsking(owner, wsId, "anything");
      await stopUntilTheBackEndSees(asked.chat);
      const runner = new ChatRunner(stack.backend.worker.account, { model: scripted([{ text: "answered again", toolCalls: [] }]).model, streamPauseMs: 0 });
      const starting = runner.start({ userId: owner.userId, ...asked.ids });
      await new Promise((resolve) => setTimeout(resolve, 300));
      asked.chat.$jazz.set("cancelled", false);
      asked.chat.$jazz.set("errorText", "");
      asked.chat.$jazz.set("state", "pending");
      await asked.chat.$jazz.waitForSync();
      await (await starting).done;
      const settled = await settledChat(stack, owner, asked.ids.chatId);
      expect([settled.state, settled.errorText, settled.cancelled]).toEqual(["human", "", false]);
      expect((await partsOf(settled, asked.ids.replyMessageId, owner)).map((p) => p.text)).toEqual(["answered again"]);
    });

    it("runs the loop with an OpenAI-compatible endpoint: the tool result goes back to it, the key stays out of the chat", async () => {
      const requests: any[] = [];
      const server = createServer(async (req, res) => {
        let raw = "";
        for await (const chunk of req) raw += chunk;
        requests.push(JSON.parse(raw));
        const message =
          requests.length === 1
            ? { content: null, tool_calls: [{ id: "t1", type: "function", function: { name: "workspace_create_objects", arguments: JSON.stringify({ objects: [{ kind: "note", text: "<h1>From the endpoint</h1>" }] }) } }] }
            : { content: "Made it." };
        res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify({ choices: [{ message }] }));
      });
      await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
      try {
        const model = new EndpointModel({ baseUrl: `http://127.0.0.1:${(server.address() as AddressInfo).port}`, apiKey: "sk-never-shown", model: "m" });
        const { settled, parts } = await runWith(model, "make one");
        expect(settled.state).toBe("human");
        expect(parts.map((p) => p.typeName ?? p.text)).toEqual(["workspace_create_objects", "Made it."]);
        expect(requests[0].tools.map((t: any) => t.function.name)).toEqual([
          "workspace_snapshot",
          "workspace_read_bulk",
          "workspace_search_agent",
          "workspace_create_objects",
          "workspace_update_relations",
          "cross_chat_memory_search",
        ]);
        expect(requests[0].tools[0].function.parameters.required).toEqual(["include"]);
        const toolMessage = requests[1].messages.at(-1);
        expect(toolMessage.role).toBe("tool");
        expect(JSON.parse(toolMessage.content).results[0].title).toBe("From the endpoint");
        expect(JSON.stringify(settled.toJSON())).not.toContain("sk-never-shown");
        await vi.waitFor(async () => expect(await notesSeenByOwner()).toContain("From the endpoint"), { timeout: 20_000 });
      } finally {
        server.close();
      }
    });

    it("a newer run of the same chat takes it over: the older one writes nothing more", async () => {
      const waiting: Array<(step: ModelStep) => void> = [];
      const blocked: ChatModel = { next: () => new Promise<ModelStep>((resolve) => waiting.push(resolve)) };
      const asked = await chatAsking(owner, wsId, "find notes about tomatoes");
      const runner = new ChatRunner(stack.backend.worker.account, { model: blocked, streamPauseMs: 0 });
      const older = await runner.start({ userId: owner.userId, ...asked.ids });
      await vi.waitFor(() => expect(waiting).toHaveLength(1), { timeout: 20_000 });
      const newer = await runner.start({ userId: owner.userId, ...asked.ids });
      await vi.waitFor(() => expect(waiting).toHaveLength(2), { timeout: 20_000 });
      waiting[0]({ text: "from the older run", toolCalls: [] });
      await older.done;
      waiting[1]({ text: "from the newer run", toolCalls: [] });
      await newer.done;
      const settled = await settledChat(stack, owner, asked.chat.$jazz.id);
      expect(settled.state).toBe("human");
      expect((await partsOf(settled, asked.ids.replyMessageId, owner)).map((p) => p.text)).toEqual(["from the newer run"]);
    });

    it("offers no workspace tool when note tools are off", async () => {
      const requests: any[] = [];
      const { model } = scripted([
        async (told) => {
          requests.push(told);
          return { text: "ok", toolCalls: [] };
        },
      ]);
      const asked = await chatAsking(owner, wsId, "anything", { useNoteSearch: false, useWebSearch: false });
      const runner = new ChatRunner(stack.backend.worker.account, {
        model: { next: (c, ctx) => (requests.push(ctx.tools.map((t) => t.name).join()), model.next(c, ctx)) },
        streamPauseMs: 0,
      });
      await (await runner.start({ userId: owner.userId, ...asked.ids })).done;
      expect(requests[0]).toBe("cross_chat_memory_search");
      expect(requests[1]).toContain("Note tools are turned off for this chat");
      expect(requests[1]).toContain("Web access is turned off for this chat.");
    });
  });
});

// The assistant: a new member gets a chat, asks it to create a note and sees the answer come in and the note
// in the notes list, copies the answer, asks it to find the note, and stops a long answer and retries it; a
// failing back end shows its error, someone outside the workspace cannot make the back end write into the chat,
// and a model behind an OpenAI-compatible endpoint streams its thinking and answer and calls the note tools.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { By } from "selenium-webdriver";
import { pageUrl, signUpWithPersonalWorkspace, visible, waitFor, withRunningApp } from "../src/index.ts";
import { authUserByEmail } from "../src/signin-program.ts";
import { callRunChat, consoleMessages, failChatRuns, signUpElsewhere, syncReaderOfPage, useChatModel } from "../src/frame-chat.ts";
import { startScriptedModel } from "../src/scripted-model.ts";
import { listedTitles } from "../src/mainscreen-people.ts";
import { withLocalServices } from "../src/local-services.ts";
import {
  PROMPT,
  answerHolding,
  askAssistant,
  copyLastAnswer,
  clipboardText,
  lastAnswer,
  pasteRequest,
  pressButton,
  seenReplies,
  shownMessages,
  watchReplies,
} from "../src/chat-column.ts";

// A long note, so that reading it back takes the assistant a while.
const STORY = `${Array.from({ length: 400 }, (_, i) => `word${i}`).join(" ")} THE-END`;

describe("The assistant", () => {
  withLocalServices("chat");
  const suite = withRunningApp("chat");
  const member = `chat.${Date.now()}@example.com`;

  suite.step("a new member opens the assistant and gets a new, empty chat", async (app) => {
    await signUpWithPersonalWorkspace(app.driver, member);
    await visible(app.driver, '[data-testid="note-panel"] .ProseMirror', undefined, 30_000);
    // The strip beside the note writes its label vertically; it is found by its text, not its drawn lines.
    const showChat = await waitFor("the Show Chat strip", async () => (await app.driver.findElements(By.xpath("//button[normalize-space()='Show Chat']")))[0]);
    await showChat.click();
    await visible(app.driver, "h3", "Start a conversation", 30_000);
    await visible(app.driver, PROMPT);
    assert.equal((await pageUrl(app.driver)).searchParams.get("chatId"), null, "the newest chat is used without naming it");
  });

  suite.step("asked to create a note, it shows the request, the spinner, then the tool call and the answer", async (app) => {
    await watchReplies(app.driver);
    await askAssistant(app.driver, "Create a note titled Birthday plans");
    const answer = await answerHolding(app.driver, "I created the note Birthday plans.");
    assert.match(answer, /Created Note/, "the tool call shows what it created");

    const messages = await shownMessages(app.driver);
    assert.deepEqual(
      messages.map((m) => m.role),
      ["user", "assistant"],
      "the request and the answer; the new draft is not shown",
    );
    assert.equal(messages[0].text, "Create a note titled Birthday plans");
    assert.equal(await (await visible(app.driver, PROMPT)).getAttribute("value"), "", "a new empty draft");

    const seen = await seenReplies(app.driver);
    assert.ok(seen.spinner || seen.stop, "the chat showed that the reply was on its way");
    assert.ok(seen.answers.length > 1, `the answer's parts arrived one after the other: ${JSON.stringify(seen.answers)}`);
  });

  suite.step('Copy puts the answer on the clipboard and then says "Copied"', async (app) => {
    await copyLastAnswer(app);
    await visible(app.driver, '[data-role="assistant"] button[aria-label="Copied"]', undefined, 10_000);
    const copied = await clipboardText(app);
    assert.match(copied, /^I created the note \[Birthday plans\]\(\S+\/notes\/co_\w+\)\.$/, "the answer's text as it is stored, links and all");
  });

  suite.step("the new note shows in the notes list", async (app) => {
    await waitFor("the Birthday plans card in the notes list", async () => (await listedTitles(app.driver)).includes("Birthday plans"), {
      timeoutMs: 60_000,
    });
  });

  suite.step("asked to find notes about birthdays, it shows the search with the note among its matches", async (app) => {
    await askAssistant(app.driver, "Find notes about birthday");
    await answerHolding(app.driver, "These notes of the workspace match your question:");
    // The turn comes back with the chat's state, which can arrive before the answer's last words.
    const answer = await waitFor("the matches under the answer's first line", async () => {
      const text = await lastAnswer(app.driver);
      return /Birthday plans/.test(text) ? text : undefined;
    });
    assert.match(answer, /Searched workspace/);
    await (await visible(app.driver, '[data-role="assistant"] button', "Searched workspace")).click();
    await waitFor("the search's query and matches", async () => {
      const text = await lastAnswer(app.driver);
      return text.includes('Search with query: "birthday"') && text.includes("Matches:");
    });
  });

  suite.step("a long answer streams in; Stop cancels it; Retry fills the same answer again", async (app) => {
    await pasteRequest(app.driver, `Create a note titled Long story saying ${STORY}`);
    await answerHolding(app.driver, "I created the note Long story.");
    await watchReplies(app.driver);
    await askAssistant(app.driver, "Read the note Long story");
    const stop = await waitFor(
      "the answer to start coming in with Stop offered",
      async () => {
        const [control] = await app.driver.findElements({ css: 'button[aria-label="Stop generation"]' });
        return control && (await lastAnswer(app.driver)).includes("word") ? control : undefined;
      },
      { timeoutMs: 60_000, intervalMs: 20 },
    );
    await stop.click();
    const growing = (await seenReplies(app.driver)).answers.filter((text) => text.includes("word0"));
    assert.ok(growing.length > 1, "the text of the answer grew piece by piece");
    await visible(app.driver, '[role="alert"]', undefined, 30_000);
    await waitFor("the cancelled panel", async () => (await (await visible(app.driver, '[role="alert"]')).getText()).includes("AI generation cancelled"));
    const cut = await lastAnswer(app.driver);
    assert.ok(!cut.includes("THE-END"), "the answer stopped before its end");
    const answersBefore = (await shownMessages(app.driver)).filter((m) => m.role === "assistant").length;

    await pressButton(app.driver, "Retry");
    const full = await answerHolding(app.driver, "THE-END", 90_000);
    assert.ok(full.includes("word399"), "the whole note is read back");
    const answersAfter = (await shownMessages(app.driver)).filter((m) => m.role === "assistant").length;
    assert.equal(answersAfter, answersBefore, "Retry reuses the same assistant message");
    assert.equal((await app.driver.findElements({ css: '[role="alert"]' })).length, 0, "the error panel is gone");
  });

  suite.step('a back end answering 500 shows "Error while generating response"', async (app) => {
    await failChatRuns(500);
    try {
      await askAssistant(app.driver, "Find notes about birthday");
      await waitFor(
        "the error panel",
        async () => {
          const [panel] = await app.driver.findElements({ css: '[role="alert"]' });
          return panel && (await panel.getText()).includes("Error while generating response");
        },
        { timeoutMs: 30_000 },
      );
    } finally {
      await failChatRuns(null);
    }
    assert.ok(
      consoleMessages(app).some((message) => message.includes("Server error when triggering chat")),
      "the page logged the back end's answer as a server error",
    );
    const assistant = (await shownMessages(app.driver)).filter((m) => m.role === "assistant").at(-1);
    assert.equal(assistant?.text ?? "", "", "the answer stays empty");
  });

  suite.step("someone outside the workspace asking the back end to run the chat is refused, and the chat stays as it was", async (app) => {
    const { pathname } = await pageUrl(app.driver);
    const workspaceId = pathname.split("/")[2]!;
    const owner = await authUserByEmail(member);
    assert.ok(owner, "the member is known to the authentication service");
    const sync = await syncReaderOfPage(app);
    try {
      const before = await waitFor("the chat's records to be in error", async () => {
        const chat = await sync.newestChat(workspaceId, owner.id);
        return chat.state === "error" ? chat : undefined;
      });
      const reply = before.messages.filter((m) => m.role === "assistant").at(-1);
      assert.ok(reply, "the chat holds the empty answer of the failed run");
      await watchReplies(app.driver);

      const outsider = await signUpElsewhere(`outsider.${Date.now()}@example.com`);
      const refused = await callRunChat(outsider, { chatId: before.chatId, workspaceId, replyMessageId: reply.id });
      assert.deepEqual(refused, { status: 403, answer: { error: "Not a member of this workspace" } });

      // A run would set the chat to "ai" and write parts at once; for a while nothing of the chat changes.
      const quietUntil = Date.now() + 3_000;
      while (Date.now() < quietUntil) {
        assert.deepEqual(await sync.newestChat(workspaceId, owner.id), before, "the chat's records are unchanged");
        await new Promise((resolve) => setTimeout(resolve, 250));
      }
      assert.deepEqual((await seenReplies(app.driver)).answers, [], "the page showed no answer coming in");
      assert.ok((await (await visible(app.driver, '[role="alert"]')).getText()).includes("Error while generating response"));

      // The member's own Retry is run: the same answer fills in.
      await pressButton(app.driver, "Retry");
      await answerHolding(app.driver, "These notes of the workspace match your question:");
      const after = await waitFor("the records to hold the answer", async () => {
        const chat = await sync.newestChat(workspaceId, owner.id);
        return chat.state === "human" ? chat : undefined;
      });
      assert.equal(after.messages.length, before.messages.length, "no message was added");
      assert.equal(after.messages.find((m) => m.id === reply.id)?.parts.length ? "filled" : "empty", "filled", "the same message holds the answer");
    } finally {
      await sync.close();
    }
  });

  suite.step("a model behind an OpenAI-compatible endpoint: its answer streams in, its thinking shows apart, its tool call runs", async (app) => {
    const script = {
      query: "birthday",
      thinking: "The search found the note about the birthday.",
      answer: "Your note Birthday plans is the one about a birthday; ask me to read it out.",
      pauseMs: 150,
    };
    const model = await startScriptedModel(script);
    await useChatModel({ baseUrl: model.baseUrl, model: "scripted" });
    try {
      await watchReplies(app.driver);
      await askAssistant(app.driver, "Which note is about a birthday?");
      const answer = await answerHolding(app.driver, script.answer, 90_000);
      assert.match(answer, /Searched workspace/, "the tool call the model asked for shows");
      assert.match(answer, /Thinking/, "the thinking shows as its own block");
      assert.ok(!answer.includes(script.thinking), "the thinking is not in the answer and its block starts closed");
      const growing = (await seenReplies(app.driver)).answers.filter((text) => text.includes("Your note"));
      assert.ok(growing.length > 2, `the answer grew as the endpoint wrote it: ${JSON.stringify(growing)}`);

      assert.equal(model.requests.length, 2, "one request for the tool call, one for the answer");
      assert.ok(model.requests.every((r) => r.stream === true), "both asked for a stream");
      const [call, result] = model.requests[1].messages.slice(-2);
      const id = call.tool_calls?.[0]?.id ?? "";
      assert.match(id, /^call_/, "the call without an id got one");
      assert.equal(result.tool_call_id, id, "the result names that call");
      assert.match(result.content ?? "", /Birthday plans/, "the search ran in the workspace and its result went back to the model");

      await (await visible(app.driver, '[data-role="assistant"] button', "Thinking")).click();
      await waitFor("the thinking to open", async () => (await lastAnswer(app.driver)).includes(script.thinking));
    } finally {
      await useChatModel(null);
      await model.close();
    }
  });
});

import {
  Chat,
  ChatMessageReasoningPart,
  ChatMessageSourceDocumentUiPart,
  ChatMessageSourceUrlUiPart,
  ChatMessageStepStartPart,
  ChatMessageTextPart,
} from "@sundew/jazz-schema";
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { co } from "jazz-tools";
import { renderInWorkspace } from "@/test-support/router";
import type { ChatEnvironment } from "./chat-environment";
import { ChatContainer } from "./chat-container";
import { chatFixture, chatWrapper, testEnvironment, type ChatFixture } from "./chat-test-support";

// Records go through an in-process sync server; under a full parallel run that takes seconds.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

let fixture: ChatFixture;
let fetch: ReturnType<typeof vi.fn>;
beforeEach(async () => {
  fixture = await chatFixture();
  fetch = vi.fn(async () => new Response(null, { status: 202 }));
  vi.stubGlobal("fetch", fetch);
});
afterEach(() => vi.unstubAllGlobals());

function renderChat(overrides: Partial<ChatEnvironment> = {}) {
  const environment = testEnvironment(fixture, overrides);
  const Wrapper = chatWrapper(fixture.me, environment);
  const view = renderInWorkspace(
    <Wrapper>
      <ChatContainer />
    </Wrapper>,
    `/app/${fixture.workspaceId}`,
  );
  return { environment, ...view };
}

const FIND = { timeout: 20_000 };
const loadChat = async (id: string) => {
  const chat = await Chat.load(id, { resolve: { messages: { $each: { parts: { $each: { text: true } } } } } });
  assert(chat.$isLoaded);
  return chat;
};
const titleField = () => screen.findByLabelText<HTMLInputElement>("Chat title", {}, FIND);
/** The draft's text area once it is enabled (the placeholder prompt before it never is). */
const prompt = () =>
  waitFor(() => {
    const field = screen.getByPlaceholderText<HTMLTextAreaElement>("Ask me anything...");
    expect(field.disabled).toBe(false);
    return field;
  }, FIND);

/** Appends a finished exchange to the chat: the sent text, a reply with `parts`, and a new draft. */
function appendExchange(chat: Chat, parts: co.loaded<typeof ChatMessageTextPart>[] | unknown[]) {
  const reply = fixture.actions.newAiMessage();
  const replyParts = reply.parts;
  assert(replyParts.$isLoaded);
  replyParts.$jazz.push(...(parts as never[]));
  const messages = chat.messages;
  assert(messages.$isLoaded);
  messages.$jazz.push(reply, fixture.actions.newHumanMessage());
  return reply;
}

const owner = () => fixture.chats.$jazz.owner;
const textPart = (text: string) => fixture.actions.newTextPart({ text });

describe("active chat", () => {
  it("a member without chats gets a new chat, shown without a chatId parameter", async () => {
    const { environment } = renderChat();
    expect((await titleField()).value).toBe("Chat title placeholder");
    expect(fixture.chats.length).toBe(1);
    expect(screen.getByText("Start a conversation")).toBeTruthy();
    expect(environment.setChatIdParam).not.toHaveBeenCalled();
  });

  it("without a chatId parameter the newest chat is shown; with one, that chat", async () => {
    const older = fixture.actions.createChat();
    older.$jazz.set("title", "Older");
    const newer = fixture.actions.createChat();
    newer.$jazz.set("title", "Newer");
    const first = renderChat();
    expect((await titleField()).value).toBe("Newer");
    first.unmount();
    renderChat({ chatIdParam: older.$jazz.id });
    expect((await titleField()).value).toBe("Older");
  });

  it("New Chat puts a chat first in the list and names it in the chatId parameter", async () => {
    fixture.actions.createChat();
    const { environment } = renderChat();
    await titleField();
    fireEvent.click(screen.getByText("New Chat"));
    expect(fixture.chats.length).toBe(2);
    expect(environment.setChatIdParam).toHaveBeenCalledWith(fixture.chats[0]?.$jazz.id);
  });

  it("the title field stores every change, the empty text too", async () => {
    const chat = fixture.actions.createChat();
    renderChat();
    fireEvent.change(await titleField(), { target: { value: "" } });
    expect(chat.title).toBe("");
    fireEvent.change(await titleField(), { target: { value: " Plans " } });
    expect(chat.title).toBe(" Plans ");
  });
});

describe("prompt", () => {
  it("typing stores the draft; Enter sends it once, a second Enter in the same moment does not", async () => {
    const chat = fixture.actions.createChat();
    renderChat();
    const field = await prompt();
    fireEvent.change(field, { target: { value: "Hello AI" } });
    await waitFor(async () => expect((await loadChat(chat.$jazz.id)).messages[0].parts[0].text.toString()).toBe("Hello AI"));

    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(fetch).toHaveBeenCalledTimes(1), FIND);
    const after = await loadChat(chat.$jazz.id);
    expect(after.messages.map((m) => m.role)).toEqual(["user", "assistant", "user"]);
    expect(after.state).toBe("pending");
    expect(JSON.parse(String(fetch.mock.calls[0][1]?.body)).replyMessageId).toBe(after.messages[1].$jazz.id);
  });

  it("Shift+Enter does not submit", async () => {
    fixture.actions.createChat();
    renderChat();
    const field = await prompt();
    fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ["human", "Send message", false],
    ["pending", "Stop generation", false],
    ["ai", "Stop generation", false],
    ["error", "Send message", true],
  ] as const)("in %s the button reads %s (disabled: %s)", async (state, label, disabled) => {
    const chat = fixture.actions.createChat();
    chat.$jazz.set("state", state);
    renderChat();
    const button = await screen.findByLabelText<HTMLButtonElement>(label, {}, FIND);
    expect(button.disabled).toBe(disabled);
  });

  it("the stop button writes the stop into the record", async () => {
    const chat = fixture.actions.createChat();
    chat.$jazz.set("state", "ai");
    renderChat();
    fireEvent.click(await screen.findByLabelText("Stop generation", {}, FIND));
    await waitFor(() => expect([chat.cancelled, chat.errorText, chat.state]).toEqual([true, "AI generation cancelled", "error"]));
    expect(fetch).not.toHaveBeenCalled();
  });

  it("a chat whose last message is the assistant's gets a new empty draft", async () => {
    const chat = fixture.actions.createChat();
    const messages = chat.messages;
    assert(messages.$isLoaded);
    messages.$jazz.push(fixture.actions.newAiMessage());
    renderChat();
    await prompt();
    const after = await loadChat(chat.$jazz.id);
    expect(after.messages.map((m) => m.role)).toEqual(["user", "assistant", "user"]);
    expect(after.messages[2].parts[0].text.toString()).toBe("");
  });

  it("a last user message without a text part gets one", async () => {
    const chat = fixture.actions.createChat();
    const messages = chat.messages;
    assert(messages.$isLoaded);
    const draft = messages[0];
    assert(draft?.$isLoaded && draft.parts.$isLoaded);
    draft.parts.$jazz.splice(0, 1);
    renderChat();
    await prompt();
    const after = await loadChat(chat.$jazz.id);
    expect(after.messages).toHaveLength(1);
    expect(after.messages[0].parts.map((p) => p.type)).toEqual(["text"]);
  });

  it("the Web access chip turns web access off and the menu shows it unchecked", async () => {
    const chat = fixture.actions.createChat();
    renderChat();
    await prompt();
    fireEvent.click(screen.getByLabelText("Web access"));
    const config = chat.config;
    assert(config.$isLoaded);
    await waitFor(() => expect(config.useWebSearch).toBe(false));
    await waitFor(() => expect(screen.queryByLabelText("Web access")).toBeNull());
    expect(screen.getByLabelText("Note tools")).toBeTruthy();
    expect(config.useNoteSearch).toBe(true);
  });
});

describe("messages and status", () => {
  it("shows the history but not the draft, parts in order, step-start leaving no trace", async () => {
    const chat = fixture.actions.createChat();
    const draft = chat.messages.$isLoaded ? chat.messages[0] : null;
    assert(draft?.$isLoaded && draft.parts.$isLoaded);
    const sentText = draft.parts[0];
    assert(sentText?.$isLoaded && sentText.text.$isLoaded);
    sentText.text.$jazz.applyDiff("What is up?");
    appendExchange(chat, [
      textPart("First answer"),
      ChatMessageStepStartPart.create({ type: "step-start", text: co.richText().create("", owner()) }, owner()),
      ChatMessageSourceUrlUiPart.create(
        { type: "source-url", text: co.richText().create("", owner()), sourceId: "s1", url: "https://ex.org/a", title: "Ex page", providerMetadata: null },
        owner(),
      ),
      ChatMessageSourceUrlUiPart.create(
        { type: "source-url", text: co.richText().create("", owner()), sourceId: "s2", url: "javascript:alert(1)", title: "Bad", providerMetadata: null },
        owner(),
      ),
      textPart("Second answer"),
    ]);
    const draftText = (await loadChat(chat.$jazz.id)).messages[2].parts[0];
    draftText.text.$jazz.applyDiff("typing in the draft");

    const { container } = renderChat();
    await screen.findByText("Second answer", {}, FIND);
    const shown = [...container.querySelectorAll("[data-role]")].map((message) => message.textContent).join("|");
    expect(shown).toContain("What is up?");
    expect(shown).not.toContain("typing in the draft");
    const reply = container.querySelector("[data-role=assistant]")!;
    expect(reply.textContent).toMatch(/First answer.*Ex page.*Bad.*Second answer/);
    const links = [...reply.querySelectorAll("a")].map((a) => a.getAttribute("href"));
    expect(links).toEqual(["https://ex.org/a"]);
  });

  /** A reply of two text parts shown, a clipboard whose writes `writeText` answers; resolves to the reply's copy button. */
  async function copyButtonOfTwoParts(writeText: (text: string) => Promise<void>) {
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const chat = fixture.actions.createChat();
    appendExchange(chat, [textPart("one"), textPart("two")]);
    const { container } = renderChat();
    await screen.findByText("two", {}, FIND);
    return { container, copy: container.querySelector("[data-role=assistant] button[aria-label='Copy message']")! };
  }

  it("copy joins the message's text parts without a separator", async () => {
    const writeText = vi.fn(async () => undefined);
    const { container, copy } = await copyButtonOfTwoParts(writeText);
    await act(async () => fireEvent.click(copy));
    await waitFor(() => expect(writeText).toHaveBeenCalledWith("onetwo"));
    expect(container.querySelector("[data-role=assistant] button[aria-label='Copied']")).not.toBeNull();
  });

  it.each([
    ["a clipboard that takes the text: Copied", () => Promise.resolve(), "Copied"],
    ["a clipboard that refuses it: no Copied", () => Promise.reject(new DOMException("not allowed", "NotAllowedError")), "Copy message"],
  ])("copy with %s", async (_name, answer, label) => {
    let settle: () => void = () => {};
    const writeText = vi.fn(() => new Promise<void>((resolve, reject) => (settle = () => answer().then(resolve, reject))));
    const { container, copy } = await copyButtonOfTwoParts(writeText);
    // The clipboard is written within the click, while the click still counts as the user's gesture.
    fireEvent.click(copy);
    expect(writeText).toHaveBeenCalledWith("onetwo");
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(container.querySelector("[data-role=assistant] button[aria-label='Copied']"), "no check before the clipboard answered").toBeNull();
    await act(async () => {
      settle();
      await new Promise((resolve) => setTimeout(resolve, 50));
    });
    expect(container.querySelector(`[data-role=assistant] button[aria-label='${label}']`)).not.toBeNull();
  });

  it.each([
    ["with an empty error text and no reply", "", false, "Error while generating response", "Try again with new chat"],
    ["after a stop, with a reply", "AI generation cancelled", true, "AI generation cancelled", "Retry"],
  ])("error %s", async (_name, errorText, withReply, title, action) => {
    const chat = fixture.actions.createChat();
    const messages = chat.messages;
    assert(messages.$isLoaded);
    if (withReply) appendExchange(chat, [textPart("partial")]);
    else messages.$jazz.push(fixture.actions.newHumanMessage());
    chat.$jazz.set("state", "error");
    chat.$jazz.set("errorText", errorText);
    renderChat();
    expect(await screen.findByText(title, {}, FIND)).toBeTruthy();
    expect(screen.getByText(action)).toBeTruthy();
  });

  it("Retry runs the chat again for the last reply", async () => {
    const chat = fixture.actions.createChat();
    const reply = appendExchange(chat, [textPart("partial")]);
    chat.$jazz.set("state", "error");
    chat.$jazz.set("cancelled", true);
    renderChat();
    fireEvent.click(await screen.findByText("Retry", {}, FIND));
    await waitFor(() => expect(fetch).toHaveBeenCalledTimes(1), FIND);
    expect(JSON.parse(String(fetch.mock.calls[0][1]?.body)).replyMessageId).toBe(reply.$jazz.id);
    expect([chat.state, chat.cancelled]).toEqual(["pending", false]);
  });

  it("a new chat shows the empty view and no status, even while pending", async () => {
    const chat = fixture.actions.createChat();
    chat.$jazz.set("state", "pending");
    renderChat();
    await screen.findByText("Start a conversation", {}, FIND);
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("history and focus", () => {
  it("the history lists chats newest first, filters by title, and choosing one makes it active", async () => {
    const titles = ["Travel plans", "Groceries", "Tax return"];
    const created = titles.map((title) => {
      const chat = fixture.actions.createChat();
      chat.$jazz.set("title", title);
      return chat;
    });
    const { environment } = renderChat();
    await titleField();
    await act(async () => fireEvent.click(screen.getByText("Chat history")));
    const options = () => screen.getAllByRole("option").map((option) => option.textContent);
    await waitFor(() => expect(options()).toEqual(["Tax return", "Groceries", "Travel plans"]));
    fireEvent.change(screen.getByPlaceholderText("Search chats..."), { target: { value: "groc" } });
    await waitFor(() => expect(options()).toEqual(["Groceries"]));
    fireEvent.click(screen.getByRole("option"));
    expect(environment.setChatIdParam).toHaveBeenCalledWith(created[1].$jazz.id);
  });

  it("the history says so when no chat matches", async () => {
    fixture.actions.createChat();
    renderChat();
    await titleField();
    await act(async () => fireEvent.click(screen.getByText("Chat history")));
    fireEvent.change(await screen.findByPlaceholderText("Search chats..."), { target: { value: "~~~" } });
    expect(await screen.findByText("Could not find chat")).toBeTruthy();
  });

  it("a click in the column focuses the chat; with focus chat the prompt takes the keyboard focus", async () => {
    fixture.actions.createChat();
    const first = renderChat();
    await prompt();
    fireEvent.click(screen.getByText("Start a conversation"));
    expect(first.environment.focusChat).toHaveBeenCalled();
    expect(document.activeElement).not.toBe(await prompt());
    first.unmount();
    renderChat({ focus: "chat" });
    const field = await prompt();
    await waitFor(() => expect(document.activeElement).toBe(field));
  });
});

describe("reasoning and documents", () => {
  it("a reasoning part is a closed Thinking block; a source document shows its file name", async () => {
    const chat = fixture.actions.createChat();
    appendExchange(chat, [
      ChatMessageReasoningPart.create(
        { type: "reasoning", text: co.richText().create("weighing options", owner()), state: "done" },
        owner(),
      ),
      ChatMessageSourceDocumentUiPart.create(
        {
          type: "source-document",
          text: co.richText().create("", owner()),
          sourceId: "d1",
          mediaType: "application/pdf",
          title: "Report",
          filename: "report.pdf",
          providerMetadata: null,
        },
        owner(),
      ),
    ]);
    const { container } = renderChat();
    const thinking = await screen.findByText("Thinking", {}, FIND);
    expect(container.textContent).toContain("report.pdf");
    expect(container.textContent).not.toContain("weighing options");
    await act(async () => fireEvent.click(thinking));
    expect(await screen.findByText("weighing options")).toBeTruthy();
  });
});

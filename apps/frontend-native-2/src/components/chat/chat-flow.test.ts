import type { LogRecord } from "@logtape/logtape";
import { Chat } from "@sundew/jazz-schema";
import { messageOf, startLogCapture, stopLogCapture } from "@sundew/utils/testing";
import { act, renderHook } from "@testing-library/react";
import { dispatch, useToast } from "@/components/ui/use-toast";
import { QUILLON_URL } from "@/env";
import { cancelChat, retryChat, submitChat, userTokenGetter, type SubmitChatArgs } from "./chat-flow";
import { CLERK_USER_ID, chatFixture, observerAccount, shareWorkspace, type ChatFixture } from "./chat-test-support";

// Records go through an in-process sync server; under a full parallel run that takes seconds.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

const records: LogRecord[] = [];
beforeEach(() => startLogCapture(records));
afterEach(() => stopLogCapture());

let fixture: ChatFixture;
beforeEach(async () => {
  fixture = await chatFixture();
});

const loadChat = async (id: string, loadAs = fixture.me) => {
  const chat = await Chat.load(id, { loadAs, resolve: { messages: { $each: { parts: { $each: true } } } } });
  assert(chat.$isLoaded);
  return chat;
};

/** A fetch that answers every call with `status` and records the calls. */
function fakeFetch(status = 202) {
  return vi.fn(async (_url: string | URL | Request, _init?: RequestInit) => new Response(null, { status }));
}

function submitArgs(chat: Chat, overrides: Partial<SubmitChatArgs> = {}): SubmitChatArgs {
  return {
    chat,
    actions: fixture.actions,
    messageLength: 0,
    clerkUserId: CLERK_USER_ID,
    workspaceId: fixture.workspaceId,
    chatId: chat.$jazz.id,
    getUserToken: async () => "token-1",
    fetch: fakeFetch(),
    ...overrides,
  };
}

/** Position of the latest write of each key in the value's history (one session here). */
function writeOrder(chat: Chat, keys: string[]): string[] {
  const latest = chat.$jazz.raw.latest as Record<string, { txID: { txIndex: number }; changeIdx: number }>;
  return [...keys].sort((a, b) => {
    const x = latest[a];
    const y = latest[b];
    return x.txID.txIndex - y.txID.txIndex || x.changeIdx - y.changeIdx;
  });
}

const logMessages = () => records.map(messageOf);
const logOf = (message: string) => records.find((record) => messageOf(record) === message);

describe("send from the state human", () => {
  it("appends the reply and a new draft, syncs them, sets pending and posts the reply's id", async () => {
    const chat = await loadChat(fixture.actions.createChat().$jazz.id);
    const sentDraftId = chat.messages[0].$jazz.id;
    const observer = await observerAccount();
    await shareWorkspace(fixture, observer);
    const seenAtPost: { messages: number; state: string }[] = [];
    const fetch = vi.fn(async (_url: string | URL | Request, _init?: RequestInit) => {
      // What the back end can read when it is woken up: only what reached the sync server.
      const seen = await loadChat(chat.$jazz.id, observer);
      seenAtPost.push({ messages: seen.messages.length, state: seen.state });
      return new Response(null, { status: 200 });
    });

    await submitChat(submitArgs(chat, { fetch, messageLength: 5 }));

    const after = await loadChat(chat.$jazz.id);
    expect(after.messages.map((m) => [m.role, m.parts.length])).toEqual([
      ["user", 1],
      ["assistant", 0],
      ["user", 1],
    ]);
    expect(after.messages[0].$jazz.id).toBe(sentDraftId);
    expect(after.messages[2].parts[0].type).toBe("text");
    expect(after.messages[2].parts[0].text.toString()).toBe("");
    expect([after.state, after.cancelled, after.errorText]).toEqual(["pending", false, ""]);
    expect(writeOrder(after, ["state", "errorText", "cancelled"])).toEqual(["cancelled", "errorText", "state"]);

    expect(fetch).toHaveBeenCalledTimes(1);
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe(`${QUILLON_URL}/rpc/runChat`);
    expect(init?.method).toBe("POST");
    expect(init?.headers).toEqual({ Authorization: "Bearer token-1", "Content-Type": "application/json" });
    expect(JSON.parse(String(init?.body))).toEqual({
      chatId: chat.$jazz.id,
      workspaceId: fixture.workspaceId,
      replyMessageId: after.messages[1].$jazz.id,
    });
    expect(seenAtPost).toEqual([{ messages: 3, state: "pending" }]);
    expect(logOf("Submitting chat message to AI")?.properties).toMatchObject({
      chatId: chat.$jazz.id,
      userId: CLERK_USER_ID,
      messageLength: 5,
    });
  });

  it("a second submit while the first is still syncing sends nothing more", async () => {
    const chat = await loadChat(fixture.actions.createChat().$jazz.id);
    const fetch = fakeFetch();
    const first = submitChat(submitArgs(chat, { fetch }));
    const second = submitChat(submitArgs(chat, { fetch }));
    await Promise.all([first, second]);

    const after = await loadChat(chat.$jazz.id);
    expect(after.messages.map((m) => m.role)).toEqual(["user", "assistant", "user"]);
    expect(fetch).toHaveBeenCalledTimes(1);
    expect(logMessages()).toContain("Chat message already being sent");
  });

  it("a later send, once the turn is back with the user, goes through again", async () => {
    const chat = await loadChat(fixture.actions.createChat().$jazz.id);
    const fetch = fakeFetch();
    await submitChat(submitArgs(chat, { fetch }));
    chat.$jazz.set("state", "human");
    await submitChat(submitArgs(await loadChat(chat.$jazz.id), { fetch }));
    expect(fetch).toHaveBeenCalledTimes(2);
    expect((await loadChat(chat.$jazz.id)).messages).toHaveLength(5);
  });
});

describe("trigger failures move the chat to error", () => {
  it.each([
    {
      name: "the token client answers no token",
      getToken: async () => null,
      fetch: fakeFetch(),
      log: "Failed to get token for chat",
      posted: false,
      toast: true,
    },
    {
      name: "the token client fails",
      getToken: async () => {
        throw new Error("session expired");
      },
      fetch: fakeFetch(),
      log: "Failed to get token for chat",
      posted: false,
      toast: true,
    },
    {
      name: "the network call fails",
      getToken: async () => "t",
      fetch: vi.fn(async () => {
        throw new TypeError("Failed to fetch");
      }),
      log: "Failed to trigger chat",
      posted: true,
      toast: false,
    },
    {
      name: "the back end answers 500",
      getToken: async () => "t",
      fetch: fakeFetch(500),
      log: "Server error when triggering chat",
      posted: true,
      toast: false,
    },
  ])("when $name", async ({ getToken, fetch, log, posted, toast }) => {
    const { result: toasts } = renderHook(() => useToast());
    act(() => toasts.current.toasts.forEach((t) => dispatch({ type: "REMOVE_TOAST", toastId: t.id })));
    const chat = await loadChat(fixture.actions.createChat().$jazz.id);
    await act(() => submitChat(submitArgs(chat, { fetch, getUserToken: userTokenGetter(getToken) })));

    const after = await loadChat(chat.$jazz.id);
    expect([after.state, after.errorText, after.cancelled]).toEqual(["error", "", false]);
    expect(fetch).toHaveBeenCalledTimes(posted ? 1 : 0);
    expect(logOf(log)?.properties).toMatchObject({
      chatId: chat.$jazz.id,
      workspaceId: fixture.workspaceId,
      clerkUserId: CLERK_USER_ID,
      replyMessageId: after.messages[1].$jazz.id,
    });
    if (log === "Server error when triggering chat") expect(logOf(log)?.properties).toMatchObject({ errorStatus: 500 });
    const shown = toasts.current.toasts.filter((t) => t.open);
    expect(shown.map((t) => [t.title, t.description])).toEqual(toast ? [["Error", "Failed to send chat"]] : []);
  });

  it("asks the client for the token of the template sd-main", async () => {
    const getToken = vi.fn(async () => "abc");
    await expect(userTokenGetter(getToken)()).resolves.toBe("abc");
    expect(getToken).toHaveBeenCalledWith({ template: "sd-main" });
    await expect(userTokenGetter(async () => "")()).rejects.toThrow("No token");
  });
});

describe("stop", () => {
  it.each(["pending", "ai"] as const)("in %s writes cancelled, the cancel text and error, and posts nothing", async (state) => {
    const chat = await loadChat(fixture.actions.createChat().$jazz.id);
    chat.$jazz.set("state", state);
    const fetch = fakeFetch();
    await submitChat(submitArgs(chat, { fetch }));

    const after = await loadChat(chat.$jazz.id);
    expect([after.cancelled, after.errorText, after.state]).toEqual([true, "AI generation cancelled", "error"]);
    expect(writeOrder(after, ["state", "errorText", "cancelled"])).toEqual(["cancelled", "errorText", "state"]);
    expect(after.messages).toHaveLength(1);
    expect(fetch).not.toHaveBeenCalled();
    expect(logOf("Cancelling chat")?.properties).toMatchObject({ chatId: chat.$jazz.id, userId: CLERK_USER_ID });
  });

  it("cancelChat completes once the sync server has the change", async () => {
    const chat = await loadChat(fixture.actions.createChat().$jazz.id);
    const observer = await observerAccount();
    await shareWorkspace(fixture, observer);
    await cancelChat({ chat });
    const seen = await loadChat(chat.$jazz.id, observer);
    expect([seen.cancelled, seen.errorText, seen.state]).toEqual([true, "AI generation cancelled", "error"]);
  });
});

describe("submit that changes nothing", () => {
  it("in the state error", async () => {
    const chat = await loadChat(fixture.actions.createChat().$jazz.id);
    chat.$jazz.set("state", "error");
    chat.$jazz.set("errorText", "boom");
    const fetch = fakeFetch();
    await submitChat(submitArgs(chat, { fetch }));
    const after = await loadChat(chat.$jazz.id);
    expect([after.state, after.errorText, after.messages.length]).toEqual(["error", "boom", 1]);
    expect(fetch).not.toHaveBeenCalled();
  });

  it.each([
    ["no chat", { chat: null }],
    ["no chat actions", { actions: null }],
  ])("with %s it logs and stops", async (_name, overrides) => {
    const chat = await loadChat(fixture.actions.createChat().$jazz.id);
    const fetch = fakeFetch();
    await submitChat(submitArgs(chat, { fetch, ...overrides }));
    expect(fetch).not.toHaveBeenCalled();
    expect(logOf("Trying to submit chat message when chat not loaded")?.properties).toMatchObject({
      chatId: chat.$jazz.id,
      userId: CLERK_USER_ID,
    });
    expect((await loadChat(chat.$jazz.id)).messages).toHaveLength(1);
  });
});

describe("retry", () => {
  it("fills the last assistant message again and clears the stop flag and error", async () => {
    const chat = await loadChat(fixture.actions.createChat().$jazz.id);
    const first = fixture.actions.newAiMessage();
    const second = fixture.actions.newAiMessage();
    const shallow = await Chat.load(chat.$jazz.id, { resolve: { messages: true } });
    assert(shallow.$isLoaded);
    shallow.messages.$jazz.push(first, fixture.actions.newHumanMessage(), second, fixture.actions.newHumanMessage());
    chat.$jazz.set("cancelled", true);
    chat.$jazz.set("errorText", "AI generation cancelled");
    chat.$jazz.set("state", "error");
    const fetch = fakeFetch();

    const retried = await retryChat({
      chat: await loadChat(chat.$jazz.id),
      clerkUserId: CLERK_USER_ID,
      workspaceId: fixture.workspaceId,
      getUserToken: async () => "t",
      fetch,
    });

    expect(retried).toBe(true);
    const after = await loadChat(chat.$jazz.id);
    expect([after.state, after.cancelled, after.errorText]).toEqual(["pending", false, ""]);
    expect(JSON.parse(String(fetch.mock.calls[0][1]?.body)).replyMessageId).toBe(second.$jazz.id);
    expect(after.messages).toHaveLength(5);
  });

  it("without any assistant message does nothing", async () => {
    const chat = await loadChat(fixture.actions.createChat().$jazz.id);
    chat.$jazz.set("state", "error");
    const fetch = fakeFetch();
    const retried = await retryChat({
      chat,
      clerkUserId: CLERK_USER_ID,
      workspaceId: fixture.workspaceId,
      getUserToken: async () => "t",
      fetch,
    });
    expect(retried).toBe(false);
    expect(fetch).not.toHaveBeenCalled();
    expect((await loadChat(chat.$jazz.id)).state).toBe("error");
  });
});

import { QueryClient } from "@tanstack/react-query";
import { Chat, RECORD_VERSIONS, SundewWorkspaceMember } from "@sundew/jazz-schema";
import { renderHook, waitFor } from "@testing-library/react";
import { co } from "jazz-tools";
import { activeChatQueryKey, loadDefaultChatId, useActiveChatId, useUserMessageIds } from "./chat-hooks";
import { chatFixture, chatWrapper, testEnvironment, type ChatFixture } from "./chat-test-support";

// Records go through an in-process sync server; under a full parallel run that takes seconds.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

let fixture: ChatFixture;
beforeEach(async () => {
  fixture = await chatFixture();
});

/** Another auth user as a member of the fixture's workspace, with an empty chat list. */
function addMember(clerkId: string) {
  const owner = fixture.workspace.$jazz.owner;
  const member = SundewWorkspaceMember.create(
    {
      version: RECORD_VERSIONS.SundewWorkspaceMember,
      deleted: false,
      name: clerkId,
      clerkId,
      jazzAccountId: fixture.me.$jazz.id,
      profile: co.richText().create("", owner),
      chats: co.list(Chat).create([], owner),
    },
    owner,
  );
  fixture.workspace.members.$jazz.set(clerkId, member);
  return member;
}

const WAIT = { timeout: 20_000 };

describe("useActiveChatId", () => {
  it("never serves one user's chat to another user from the shared cache", async () => {
    const other = addMember("user_other");
    const queryClient = new QueryClient();
    const mine = renderHook(() => useActiveChatId()[0], {
      wrapper: chatWrapper(fixture.me, testEnvironment(fixture), queryClient),
    });
    await waitFor(() => expect(mine.result.current).not.toBeNull(), WAIT);
    mine.unmount();

    const theirs = renderHook(() => useActiveChatId()[0], {
      wrapper: chatWrapper(fixture.me, testEnvironment(fixture, { clerkUserId: "user_other" }), queryClient),
    });
    await waitFor(() => expect(theirs.result.current).not.toBeNull(), WAIT);
    expect(theirs.result.current).not.toBe(mine.result.current);
    const otherChats = other.chats;
    assert(otherChats.$isLoaded);
    expect(otherChats.map((chat) => chat?.$jazz.id)).toEqual([theirs.result.current]);
    expect(fixture.chats.map((chat) => chat?.$jazz.id)).toEqual([mine.result.current]);
  });

  it("the chatId parameter wins over the newest chat", async () => {
    fixture.actions.createChat();
    const { result } = renderHook(() => useActiveChatId()[0], {
      wrapper: chatWrapper(fixture.me, testEnvironment(fixture, { chatIdParam: "co_zGiven" })),
    });
    expect(result.current).toBe("co_zGiven");
  });

  it("a user who is no member gets no chat, and none is created", async () => {
    const queryClient = new QueryClient();
    const { result } = renderHook(() => useActiveChatId()[0], {
      wrapper: chatWrapper(fixture.me, testEnvironment(fixture, { clerkUserId: "user_stranger" }), queryClient),
    });
    // The actions need the member's chat list, so the query never starts for a stranger.
    await waitFor(() => expect(fixture.workspace.members["user_stranger"]).toBeUndefined());
    expect(queryClient.getQueryState(activeChatQueryKey(fixture.workspaceId, "user_stranger"))?.fetchStatus).toBe("idle");
    expect(result.current).toBeNull();
    expect(fixture.chats.length).toBe(0);
  });
});

describe("loadDefaultChatId", () => {
  it.each([
    ["a member of the workspace", "user_me", null],
    ["a user who is no member", "user_stranger", "User not found in workspace"],
  ])("for %s", async (_name, clerkUserId, failure) => {
    const answer = loadDefaultChatId({ workspaceId: fixture.workspaceId, clerkUserId, loadAs: fixture.me, actions: fixture.actions });
    if (failure) await expect(answer).rejects.toThrow(failure);
    else {
      const id = await answer;
      // A member without chats gets a new one, first in their list.
      expect(fixture.chats.map((chat) => chat?.$jazz.id)).toEqual([id]);
    }
  });

  it("answers the newest chat without creating one", async () => {
    fixture.actions.createChat();
    const newest = fixture.actions.createChat();
    const id = await loadDefaultChatId({ workspaceId: fixture.workspaceId, clerkUserId: "user_me", loadAs: fixture.me, actions: null });
    expect(id).toBe(newest.$jazz.id);
    expect(fixture.chats.length).toBe(2);
  });

  it("without chats and without actions fails with Chat actions not found", async () => {
    await expect(
      loadDefaultChatId({ workspaceId: fixture.workspaceId, clerkUserId: "user_me", loadAs: fixture.me, actions: null }),
    ).rejects.toThrow("Chat actions not found");
  });
});

describe("useUserMessageIds", () => {
  const wrapper = () => chatWrapper(fixture.me, testEnvironment(fixture));

  it("appends one draft after an assistant message and answers its ids", async () => {
    const chat = fixture.actions.createChat();
    const messages = chat.messages;
    assert(messages.$isLoaded);
    messages.$jazz.push(fixture.actions.newAiMessage());
    const { result } = renderHook(() => useUserMessageIds(chat.$jazz.id), { wrapper: wrapper() });
    await waitFor(() => expect(result.current).not.toBeNull(), WAIT);
    expect(messages.map((message) => (message?.$isLoaded ? message.role : null))).toEqual(["user", "assistant", "user"]);
    expect(result.current?.messageId).toBe(messages[2]?.$jazz.id);
  });

  it("gives a last message without text part exactly one", async () => {
    const chat = fixture.actions.createChat();
    const messages = chat.messages;
    assert(messages.$isLoaded);
    const draft = messages[0];
    assert(draft?.$isLoaded && draft.parts.$isLoaded);
    draft.parts.$jazz.splice(0, 1);
    const { result } = renderHook(() => useUserMessageIds(chat.$jazz.id), { wrapper: wrapper() });
    await waitFor(() => expect(result.current).not.toBeNull(), WAIT);
    expect(draft.parts.length).toBe(1);
    expect(result.current).toEqual({ messageId: draft.$jazz.id, textPartId: draft.parts[0]?.$jazz.id });
  });
});

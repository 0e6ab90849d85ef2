import { useQuery } from "@tanstack/react-query";
import { Chat, ChatMessage, ChatMessageTextPart, SundewAccount, SundewWorkspace } from "@sundew/jazz-schema";
import { workspaceChatActions, type WorkspaceChatActions } from "@sundew/shared-model";
import type { Account, co } from "jazz-tools";
import { useAccount, useCoState } from "jazz-tools/react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { logger } from "@/logger";
import { useChatEnvironment } from "./chat-environment";

/** The current member's chat list (newest first), or null while it or the workspace is not loaded. */
export function useChats() {
  const { workspaceId, clerkUserId } = useChatEnvironment();
  return useCoState(SundewWorkspace, workspaceId, {
    resolve: { members: { $each: { chats: true, $onError: "catch" } } },
    select: (workspace) => {
      if (!workspace.$isLoaded) return null;
      const member = workspace.members[clerkUserId];
      return member?.$isLoaded ? member.chats : null;
    },
  });
}

export type ChatList = NonNullable<ReturnType<typeof useChats>>;

/** The chat record operations for the current member, or null while their chat list is not loaded. */
export function useWorkspaceChatActions(): WorkspaceChatActions | null {
  const { workspaceId, clerkUserId } = useChatEnvironment();
  const chats = useChats();
  return useMemo(
    () => (chats ? workspaceChatActions({ workspaceId, clerkUserId, chats }) : null),
    [chats, workspaceId, clerkUserId],
  );
}

/**
 * The cache key of the chat shown without a `chatId` parameter. The answer is one
 * user's chat, so the key names the user as well as the workspace: after a sign-out
 * the next user never gets the previous user's chat from the cache.
 */
export function activeChatQueryKey(workspaceId: string, clerkUserId: string) {
  return ["use-active-chat-id", workspaceId, clerkUserId] as const;
}

export interface DefaultChatArgs {
  workspaceId: string;
  clerkUserId: string;
  loadAs: Account;
  actions: WorkspaceChatActions | null;
}

/** The member's newest chat, or a new one when they have none. */
export async function loadDefaultChatId({ workspaceId, clerkUserId, loadAs, actions }: DefaultChatArgs) {
  const workspace = await SundewWorkspace.load(workspaceId, { loadAs, resolve: { members: true } });
  if (!workspace.$isLoaded) throw new Error("Workspace not found");
  const member = workspace.members[clerkUserId];
  if (!member?.$isLoaded) throw new Error("User not found in workspace");
  const loaded = await member.$jazz.ensureLoaded({ resolve: { chats: true } });
  const newest = loaded.chats[0];
  if (newest) return newest.$jazz.id;
  if (!actions) throw new Error("Chat actions not found");
  return actions.createChat().$jazz.id;
}

/** Why the member's chat could not be found or made, and a way to try again; null while nothing failed. */
export interface ActiveChatFailure {
  error: Error;
  retry(): void;
}

/**
 * [active chat id or null, setter, failure]; the `chatId` parameter wins over the member's newest chat.
 * Without the parameter, a failed look-up of the newest chat is the failure, so that the column can say
 * what went wrong and offer to try again instead of showing its loading view for ever.
 */
export function useActiveChatId(): [string | null, (chatId: string | null) => void, ActiveChatFailure | null] {
  const { workspaceId, clerkUserId, chatIdParam, setChatIdParam } = useChatEnvironment();
  const me = useAccount(SundewAccount);
  const actions = useWorkspaceChatActions();
  const query = useQuery({
    queryKey: activeChatQueryKey(workspaceId, clerkUserId),
    staleTime: "static",
    retry: false,
    refetchOnWindowFocus: false,
    enabled: actions !== null && me.$isLoaded,
    queryFn: () => {
      if (!me.$isLoaded) throw new Error("User Account not found");
      return loadDefaultChatId({ workspaceId, clerkUserId, loadAs: me, actions });
    },
  });
  const { refetch } = query;
  const retry = useCallback(() => void refetch(), [refetch]);
  const failure = useMemo(() => (!chatIdParam && query.error ? { error: query.error, retry } : null), [chatIdParam, query.error, retry]);
  return [chatIdParam ?? query.data ?? null, setChatIdParam, failure];
}

export interface UserMessageIds {
  messageId: string;
  textPartId: string;
}

const CHAT_WITH_PARTS = {
  messages: { $each: { parts: { $each: { $onError: "catch" } }, $onError: "catch" } },
} as const;

/**
 * The draft's message and text part ids, or null until both are known. Keeps the
 * chat's last message a user message with a text part, appending what is missing.
 */
export function useUserMessageIds(chatId: string): UserMessageIds | null {
  const chat = useCoState(Chat, chatId, { resolve: CHAT_WITH_PARTS });
  const actions = useWorkspaceChatActions();
  const [ids, setIds] = useState<(UserMessageIds & { chatId: string }) | null>(null);

  useEffect(() => {
    if (!chat.$isLoaded || !actions) return;
    const last = chat.messages.at(-1);
    if (!last?.$isLoaded || last.role === "assistant") {
      logger().error("Last chat message is not from user", { chatId });
      // The list loaded with its items caught is typed for reading; appending takes any message.
      (chat.messages as unknown as co.loaded<co.List<typeof ChatMessage>>).$jazz.push(actions.newHumanMessage());
      return;
    }
    const textPart = last.parts.find((part) => part.$isLoaded && part.type === "text");
    if (!textPart?.$isLoaded) {
      logger().error("Last chat message has no text part", { chatId, messageId: last.$jazz.id });
      last.parts.$jazz.push(actions.newTextPart());
      return;
    }
    setIds((known) =>
      known?.chatId === chatId && known.messageId === last.$jazz.id && known.textPartId === textPart.$jazz.id
        ? known
        : { chatId, messageId: last.$jazz.id, textPartId: textPart.$jazz.id },
    );
  }, [chat, actions, chatId]);

  if (!ids || ids.chatId !== chatId) return null;
  return { messageId: ids.messageId, textPartId: ids.textPartId };
}

/** The draft's text and a setter that writes each change as a character diff; null text while loading. */
export function useDraftText(textPartId: string | undefined) {
  const part = useCoState(ChatMessageTextPart, textPartId, { resolve: { text: true } });
  const text = part.$isLoaded ? part.text.toString() : null;
  const setText = useCallback(
    (next: string) => {
      if (part.$isLoaded) part.text.$jazz.applyDiff(next);
    },
    [part],
  );
  return [text, setText] as const;
}

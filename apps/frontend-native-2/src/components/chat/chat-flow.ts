import type { Chat, ChatMessage } from "@sundew/jazz-schema";
import type { WorkspaceChatActions } from "@sundew/shared-model";
import type { MaybeLoaded } from "jazz-tools";
import { QUILLON_URL } from "@/env";
import { logger, reportErrorToUser } from "@/logger";
import type { GetToken } from "./chat-environment";

/** The token template that the back end's plain endpoints accept. */
export const CHAT_TOKEN_TEMPLATE = "sd-main";

/** Shown as the error panel's title after the user stopped a reply. */
export const CANCELLED_ERROR_TEXT = "AI generation cancelled";

type LoadedChat = Chat;

/** The session token of the template "sd-main"; fails with "No token" when the client gives none. */
export function userTokenGetter(getToken: GetToken): () => Promise<string> {
  return async () => {
    const token = await getToken({ template: CHAT_TOKEN_TEMPLATE });
    if (!token) throw new Error("No token");
    return token;
  };
}

export interface RunChatArgs {
  chat: LoadedChat;
  /** The assistant message the back end is to fill. */
  replyMessageId: string;
  clerkUserId: string;
  workspaceId: string;
  getUserToken: () => Promise<string>;
  /** The page's fetch unless given. */
  fetch?: typeof fetch;
}

/**
 * Wakes the back end for the chat: POST "/rpc/runChat" with the user's token.
 * Only the status is read; the reply arrives through the chat's records. A failed or
 * refused call moves the chat to "error"; so does a missing token, since no request
 * can then be sent and the chat would otherwise wait in "pending" for nothing.
 */
export async function runChatCallCf(args: RunChatArgs): Promise<void> {
  const { chat, replyMessageId, clerkUserId, workspaceId } = args;
  const chatId = chat.$jazz.id;
  const properties = { chatId, workspaceId, clerkUserId, replyMessageId };

  let token: string;
  try {
    token = await args.getUserToken();
  } catch (error) {
    chat.$jazz.set("state", "error");
    logger().error("Failed to get token for chat", { ...properties, error });
    throw error;
  }

  let response: Response;
  try {
    response = await (args.fetch ?? globalThis.fetch)(`${QUILLON_URL}/rpc/runChat`, {
      method: "POST",
      headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
      body: JSON.stringify({ chatId, workspaceId, replyMessageId }),
    });
  } catch (error) {
    chat.$jazz.set("state", "error");
    logger().error("Failed to trigger chat", { ...properties, error });
    return;
  }
  if (!response.ok) {
    chat.$jazz.set("state", "error");
    logger().error("Server error when triggering chat", { ...properties, errorStatus: response.status });
  }
}

/** Clears the stop flag and the error, hands the turn to the back end, then wakes it. */
export async function runChat(args: RunChatArgs): Promise<void> {
  const { chat } = args;
  chat.$jazz.set("cancelled", false);
  chat.$jazz.set("errorText", "");
  chat.$jazz.set("state", "pending");
  await chat.$jazz.waitForSync();
  await runChatCallCf(args);
}

/** Stops a reply through the record alone; the back end sees `cancelled` and stops. */
export async function cancelChat({ chat }: { chat: LoadedChat }): Promise<void> {
  chat.$jazz.set("cancelled", true);
  chat.$jazz.set("errorText", CANCELLED_ERROR_TEXT);
  chat.$jazz.set("state", "error");
  await chat.$jazz.waitForSync();
}

/** The id of the chat's last assistant message, searching from the end; null without one. */
export function lastAssistantMessageId(messages: readonly MaybeLoaded<ChatMessage>[]): string | null {
  for (let index = messages.length - 1; index >= 0; index -= 1) {
    const message = messages[index];
    if (message.$isLoaded && message.role === "assistant") return message.$jazz.id;
  }
  return null;
}

export interface SubmitChatArgs {
  /** Counts as not loaded unless its message list is loaded. */
  chat: LoadedChat | null;
  actions: WorkspaceChatActions | null;
  /** Length of the draft's text; 0 while it is not loaded. */
  messageLength: number;
  clerkUserId: string;
  workspaceId: string;
  /** Carried into the log of a submit before the chat loaded. */
  chatId: string;
  getUserToken: () => Promise<string>;
  fetch?: typeof fetch;
}

// Chats whose send has appended its messages but not yet set "pending": the chat is
// still "human" then, and a second submit would send the new empty draft as a turn.
const sendsInFlight = new Set<string>();

/** Whether a send of the chat is between appending its messages and the back end's wake-up. */
export function isSendInFlight(chatId: string): boolean {
  return sendsInFlight.has(chatId);
}

async function sendChat(args: SubmitChatArgs & { chat: LoadedChat; actions: WorkspaceChatActions }) {
  const { chat, actions } = args;
  const messages = chat.messages;
  if (!messages.$isLoaded) return;
  const chatId = chat.$jazz.id;
  logger().info("Submitting chat message to AI", {
    chatId,
    userId: args.clerkUserId,
    messageLength: args.messageLength,
  });
  sendsInFlight.add(chatId);
  try {
    const reply = actions.newAiMessage();
    const draft = actions.newHumanMessage();
    messages.$jazz.push(reply, draft);
    await Promise.all([reply.$jazz.waitForSync(), draft.$jazz.waitForSync()]);
    await runChat({ ...args, chat, replyMessageId: reply.$jazz.id });
  } catch (error) {
    reportErrorToUser("Failed to send chat")(error);
  } finally {
    sendsInFlight.delete(chatId);
  }
}

/**
 * The prompt's submit: send in "human", stop in "pending" and "ai", nothing in "error".
 * A send already under way for the chat makes a further send do nothing.
 */
export async function submitChat(args: SubmitChatArgs): Promise<void> {
  const { chat, actions } = args;
  if (!chat?.messages.$isLoaded || !actions) {
    logger().error("Trying to submit chat message when chat not loaded", {
      chatId: args.chatId,
      userId: args.clerkUserId,
    });
    return;
  }
  switch (chat.state) {
    case "error":
      return;
    case "human":
      if (isSendInFlight(chat.$jazz.id)) {
        logger().info("Chat message already being sent", { chatId: chat.$jazz.id, userId: args.clerkUserId });
        return;
      }
      return sendChat({ ...args, chat, actions });
    case "pending":
    case "ai":
      logger().info("Cancelling chat", { userId: args.clerkUserId, chatId: chat.$jazz.id });
      return cancelChat({ chat });
  }
}

/** Asks the back end to fill the last assistant message again; false when there is none. */
export async function retryChat(args: Omit<RunChatArgs, "replyMessageId">): Promise<boolean> {
  const messages = args.chat.messages;
  const replyMessageId = messages.$isLoaded ? lastAssistantMessageId(messages) : null;
  if (!replyMessageId) return false;
  await runChat({ ...args, replyMessageId });
  return true;
}

import { createContext, useContext, type ReactNode } from "react";

/** Asks the authentication client for a session token of a token template; null when it has none. */
export type GetToken = (options: { template: string }) => Promise<string | null>;

/**
 * What the chat column needs from the screen around it: who is signed in, which
 * workspace is open, the chat-related search parameters of the address and a way
 * to change them, and the authentication client's token function.
 */
export interface ChatEnvironment {
  /** The signed-in user's id in the authentication service. */
  clerkUserId: string;
  /** The open workspace's record id (the route parameter). */
  workspaceId: string;
  /** The search parameter `chatId`, when set. */
  chatIdParam?: string;
  /** Navigates to the current route with `chatId` set to the id, or removed for null. */
  setChatIdParam(chatId: string | null): void;
  /** The search parameter `focus`, when set. */
  focus?: string;
  /** Sets the search parameter `focus` to "chat". */
  focusChat(): void;
  getToken: GetToken;
}

const ChatEnvironmentContext = createContext<ChatEnvironment | null>(null);

export function ChatEnvironmentProvider({ value, children }: { value: ChatEnvironment; children: ReactNode }) {
  return <ChatEnvironmentContext.Provider value={value}>{children}</ChatEnvironmentContext.Provider>;
}

/** The chat column's environment; throws outside a `ChatEnvironmentProvider`. */
export function useChatEnvironment(): ChatEnvironment {
  const environment = useContext(ChatEnvironmentContext);
  if (!environment) throw new Error("useChatEnvironment must be used inside <ChatEnvironmentProvider>");
  return environment;
}

import { useAuth } from "@clerk/clerk-react";
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useMemo } from "react";
import { useCurrentUser } from "@/state/use-current-user";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { ChatContainer } from "./chat-container";
import { ChatEnvironmentProvider, type ChatEnvironment, type GetToken } from "./chat-environment";

/** The chat column's environment inside "/app/$workspaceId": the signed-in user, the address, the auth client. */
export function useWorkspaceChatEnvironment(): ChatEnvironment {
  const user = useCurrentUser();
  const workspaceId = useCurrentWorkspaceId();
  const { chatId, focus } = useSearch({ from: "/app/$workspaceId" });
  const navigate = useNavigate();
  const { getToken } = useAuth();
  return useMemo(
    () => ({
      clerkUserId: user.id,
      workspaceId,
      chatIdParam: chatId,
      focus,
      setChatIdParam: (id) =>
        void navigate({ to: ".", search: (current: Record<string, unknown>) => ({ ...current, chatId: id ?? undefined }) }),
      focusChat: () => {
        if (focus !== "chat") {
          void navigate({ to: ".", search: (current: Record<string, unknown>) => ({ ...current, focus: "chat" as const }) });
        }
      },
      getToken: getToken as GetToken,
    }),
    [user.id, workspaceId, chatId, focus, navigate, getToken],
  );
}

/** The chat column as the workspace's main screen places it. */
export function WorkspaceChat() {
  return (
    <ChatEnvironmentProvider value={useWorkspaceChatEnvironment()}>
      <ChatContainer />
    </ChatEnvironmentProvider>
  );
}

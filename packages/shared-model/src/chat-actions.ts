import { co } from "jazz-tools";
import { newULID } from "@sundew/utils";
import {
  Chat,
  ChatConfig,
  ChatMessage,
  ChatMessagePart,
  ChatMessageTextPart,
  RECORD_VERSIONS,
} from "@sundew/jazz-schema";
import { logger } from "./logger.ts";

export interface WorkspaceChatActionsInput {
  /** Logged only. */
  workspaceId: string;
  /** Logged only. */
  clerkUserId: string;
  /** The member's chat list; its owner owns every record created here. */
  chats: co.loaded<co.List<typeof Chat>>;
}

/** Creates the records of one member's AI chats: chats, messages and text parts. */
export function workspaceChatActions({ workspaceId, clerkUserId, chats }: WorkspaceChatActionsInput) {
  const owner = chats.$jazz.owner;
  const log = logger().with({ workspaceId, clerkUserId });

  function newTextPart({ text }: { text?: string } = {}): ChatMessageTextPart {
    return ChatMessageTextPart.create(
      { type: "text", text: co.richText().create(text ?? "", owner), state: "done" },
      owner,
    );
  }

  function newMessage(role: "user" | "assistant", parts: ChatMessagePart[]): ChatMessage {
    return ChatMessage.create(
      {
        version: RECORD_VERSIONS.ChatMessage,
        deleted: false,
        messageId: newULID(),
        role,
        parts: co.list(ChatMessagePart).create(parts, owner),
      },
      owner,
    );
  }

  /** The assistant's empty reply; the back end fills its parts. */
  function newAiMessage(): ChatMessage {
    return newMessage("assistant", []);
  }

  /** A user message with one text part to type into. */
  function newHumanMessage({ text }: { text?: string } = {}): ChatMessage {
    return newMessage("user", [newTextPart({ text })]);
  }

  /** A new chat at the front of the member's chats, with web access and note tools on. */
  function createChat({ initialText }: { initialText?: string } = {}): Chat {
    log.debug("Creating chat");
    const chat = Chat.create(
      {
        version: RECORD_VERSIONS.Chat,
        deleted: false,
        messages: co.list(ChatMessage).create([newHumanMessage({ text: initialText })], owner),
        summary: co.richText().create("", owner),
        title: "Chat title placeholder",
        state: "human",
        config: ChatConfig.create(
          {
            version: RECORD_VERSIONS.ChatConfig,
            useMemory: true,
            useNoteSearch: true,
            useWebSearch: true,
            contextNoteIds: [],
          },
          owner,
        ),
        cancelled: false,
        errorText: "",
      },
      owner,
    );
    chats.$jazz.unshift(chat);
    return chat;
  }

  return { newAiMessage, newHumanMessage, newTextPart, createChat };
}

export type WorkspaceChatActions = ReturnType<typeof workspaceChatActions>;

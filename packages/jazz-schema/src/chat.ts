import { co, z } from "jazz-tools";
import { migrateChat, migrateChatConfig } from "./migrations/chat.ts";
import { migratePartText, migrateToolPart } from "./migrations/message-parts.ts";

// Every part kind carries `text` so that a message loads deeply with one query on `text`;
// only the text and reasoning parts put content in it. `type` comes first: the union
// picks the part kind by it.

export const ChatMessageTextPart = co.map({
  type: z.literal("text"),
  text: co.richText(),
  state: z.enum(["done", "streaming"]),
});

export const ChatMessageReasoningPart = co.map({
  type: z.literal("reasoning"),
  text: co.richText(),
  state: z.enum(["done", "streaming"]),
});

export const ToolPartStateSchema = z.enum([
  "input-streaming",
  "input-available",
  "output-available",
  "output-error",
]);

export const ChatMessageToolUIPart = co.map({
  type: z.literal("tool"),
  typeName: z.string(),
  text: co.richText(),
  toolCallId: z.string(),
  state: ToolPartStateSchema,
  /** Legacy: null once moved into `inputV2`. */
  input: z.json(),
  /** Legacy: null once moved into `outputV2`. */
  output: z.json(),
  /** The tool input as JSON text. */
  inputV2: co.optional(co.plainText()),
  /** The tool output as JSON text. */
  outputV2: co.optional(co.plainText()),
  errorText: z.string(),
  providerExecuted: z.boolean(),
});

export const ChatMessageSourceUrlUiPart = co.map({
  type: z.literal("source-url"),
  text: co.richText(),
  sourceId: z.string(),
  url: z.string(),
  title: z.string(),
  providerMetadata: z.json(),
});

export const ChatMessageFilePart = co.map({
  type: z.literal("file"),
  text: co.richText(),
  mediaType: z.string(),
  filename: z.string(),
  url: z.string(),
});

export const ChatMessageDataPart = co.map({
  type: z.literal("data"),
  text: co.richText(),
  typeName: z.string(),
  id: z.string(),
  data: co.record(z.string(), co.plainText()),
});

export const ChatMessageStepStartPart = co.map({
  type: z.literal("step-start"),
  text: co.richText(),
});

export const ChatMessageSourceDocumentUiPart = co.map({
  type: z.literal("source-document"),
  text: co.richText(),
  sourceId: z.string(),
  mediaType: z.string(),
  title: z.string(),
  filename: z.string(),
  providerMetadata: z.json(),
});

ChatMessageToolUIPart.withMigration(migrateToolPart);
ChatMessageSourceUrlUiPart.withMigration(migratePartText);
ChatMessageFilePart.withMigration(migratePartText);
ChatMessageDataPart.withMigration(migratePartText);
ChatMessageStepStartPart.withMigration(migratePartText);
ChatMessageSourceDocumentUiPart.withMigration(migratePartText);

export const ChatMessagePart = co.discriminatedUnion("type", [
  ChatMessageTextPart,
  ChatMessageReasoningPart,
  ChatMessageToolUIPart,
  ChatMessageSourceUrlUiPart,
  ChatMessageFilePart,
  ChatMessageDataPart,
  ChatMessageStepStartPart,
  ChatMessageSourceDocumentUiPart,
]);

export const ChatMessage = co.map({
  version: z.number(),
  deleted: z.boolean(),
  /** A ULID fixed at creation. */
  messageId: z.string(),
  role: z.enum(["system", "user", "assistant"]),
  parts: co.list(ChatMessagePart),
});

export const ChatConfig = co.map({
  version: z.number(),
  useMemory: z.boolean(),
  useWebSearch: z.boolean(),
  useNoteSearch: z.boolean(),
  /** Replaced as a whole value, never merged. */
  contextNoteIds: z.array(z.string()),
});
ChatConfig.withMigration(migrateChatConfig);

export const ChatStateSchema = z.enum(["human", "ai", "pending", "error"]);

export const Chat = co.map({
  version: z.number(),
  deleted: z.boolean(),
  title: z.string(),
  summary: co.richText(),
  messages: co.list(ChatMessage),
  state: ChatStateSchema,
  config: ChatConfig,
  cancelled: z.boolean(),
  errorText: z.string(),
});
Chat.withMigration(migrateChat);

export type ChatMessageTextPart = co.loaded<typeof ChatMessageTextPart>;
export type ChatMessageReasoningPart = co.loaded<typeof ChatMessageReasoningPart>;
export type ChatMessageToolUIPart = co.loaded<typeof ChatMessageToolUIPart>;
export type ChatMessageSourceUrlUiPart = co.loaded<typeof ChatMessageSourceUrlUiPart>;
export type ChatMessageFilePart = co.loaded<typeof ChatMessageFilePart>;
export type ChatMessageDataPart = co.loaded<typeof ChatMessageDataPart>;
export type ChatMessageStepStartPart = co.loaded<typeof ChatMessageStepStartPart>;
export type ChatMessageSourceDocumentUiPart = co.loaded<typeof ChatMessageSourceDocumentUiPart>;
export type ChatMessagePart = co.loaded<typeof ChatMessagePart>;
export type ChatMessage = co.loaded<typeof ChatMessage>;
export type ChatConfig = co.loaded<typeof ChatConfig>;
export type Chat = co.loaded<typeof Chat>;
export type ChatState = z.infer<typeof ChatStateSchema>;
export type ToolPartState = z.infer<typeof ToolPartStateSchema>;

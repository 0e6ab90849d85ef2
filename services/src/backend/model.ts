/** One call the model asks for; `arguments` is JSON text. */
export interface ModelToolCall {
  id: string;
  name: string;
  arguments: string;
}

/** The conversation a model answers, oldest first. */
export type ConversationItem =
  | { role: "system" | "user"; content: string }
  | { role: "assistant"; content: string; toolCalls?: ModelToolCall[] }
  | { role: "tool"; toolCallId: string; name: string; content: string };

/** A tool as the model is told about it. */
export interface ModelToolDefinition {
  name: string;
  description: string;
  /** JSON schema of the input. */
  parameters: Record<string, unknown>;
}

/** One step of the model: text for the user (markdown), tool calls, or both. No tool calls ends the turn. */
export interface ModelStep {
  text: string;
  toolCalls: ModelToolCall[];
  /** What the model thought before answering, shown apart from the answer. */
  reasoning?: string;
}

/** Where a model that streams puts its answer and its reasoning as they arrive, piece by piece. */
export interface ModelStream {
  text(delta: string): void;
  reasoning(delta: string): void;
}

export interface ModelContext {
  tools: ModelToolDefinition[];
  /** Whether the chat allows web access; no web tool is offered here, so the model says so. */
  webAccess: boolean;
  signal?: AbortSignal;
  /** Pieces of the step as they arrive; the step's result still holds the whole of them. */
  stream?: ModelStream;
}

/** The language model behind chat runs. */
export interface ChatModel {
  next(conversation: ConversationItem[], context: ModelContext): Promise<ModelStep>;
}

export const WEB_UNAVAILABLE = "Web search is unavailable offline.";
export const NOTE_TOOLS_OFF = "Note tools are turned off for this chat, so I cannot look into the workspace.";

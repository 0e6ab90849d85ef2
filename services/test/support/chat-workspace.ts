import { co } from "jazz-tools";
import { Chat, SundewWorkspace } from "@sundew/jazz-schema";
import { workspaceActions, workspaceChatActions } from "@sundew/shared-model";
import { expect, vi } from "vitest";
import type { Stack, TestUser } from "./stack.ts";
import { trpcClient } from "./trpc.ts";

const LISTS = { members: { $each: { chats: true } }, activityFeed: true, notes: true, tags: true, collections: true, quests: true, attachments: true } as const;

/** A new personal workspace of the user, loaded as the user, with the user's workspace actions. */
export async function personalWorkspace(stack: Stack, user: TestUser, name = "Chat tools") {
  const wsId = await trpcClient(stack.backend.url, () => user.sessionToken).createWorkspace.mutate({ name, clerkId: user.userId });
  const workspace = await SundewWorkspace.load(wsId, { resolve: LISTS, loadAs: user.account });
  if (!workspace.$isLoaded) throw new Error("workspace not readable by its owner");
  return { wsId, workspace, actions: workspaceActions({ clerkUserId: user.userId, workspace, loadAs: user.account }) };
}

/** Waits until what the user wrote is on the sync server and the back end's account has it. */
export async function backEndSees(stack: Stack, user: TestUser, wsId: string, notes: number) {
  await user.account.$jazz.waitForAllCoValuesSync();
  await vi.waitFor(
    async () => {
      const ws = await SundewWorkspace.load(wsId, { resolve: { notes: true }, loadAs: stack.backend.worker.account });
      if (!ws.$isLoaded || ws.notes.length !== notes) throw new Error(`the back end does not see ${notes} notes yet`);
    },
    { timeout: 20_000, interval: 50 },
  );
}

/** A chat of the user with the question sent: history, the empty assistant reply, a new draft; "pending". */
export async function chatAsking(user: TestUser, wsId: string, question: string, flags: { useNoteSearch?: boolean; useWebSearch?: boolean } = {}) {
  const workspace = await SundewWorkspace.load(wsId, { resolve: LISTS, loadAs: user.account });
  if (!workspace.$isLoaded) throw new Error("workspace not readable");
  const actions = workspaceChatActions({ workspaceId: wsId, clerkUserId: user.userId, chats: workspace.members[user.userId]!.chats });
  const chat = actions.createChat({ initialText: question });
  if (!chat.messages.$isLoaded || !chat.config.$isLoaded) throw new Error("new chat not loaded");
  chat.config.$jazz.set("useNoteSearch", flags.useNoteSearch ?? true);
  chat.config.$jazz.set("useWebSearch", flags.useWebSearch ?? true);
  const reply = actions.newAiMessage();
  chat.messages.$jazz.push(reply, actions.newHumanMessage());
  chat.$jazz.set("state", "pending");
  await user.account.$jazz.waitForAllCoValuesSync();
  return { chat, reply, actions, ids: { chatId: chat.$jazz.id, workspaceId: wsId, replyMessageId: reply.$jazz.id } };
}

/** POSTs a chat run; answers the status. */
export const postRunChat = (stack: Stack, token: string, body: unknown) =>
  fetch(`${stack.backend.url}/rpc/runChat`, {
    method: "POST",
    headers: { "content-type": "application/json", Authorization: `Bearer ${token}` },
    body: JSON.stringify(body),
  }).then((r) => r.status);

/** The chat as the user sees it once the back end has finished its runs and no longer holds the turn. */
export async function settledChat(stack: Stack, user: TestUser, chatId: string) {
  await Promise.all(stack.backend.runsInProgress());
  const load = async () => {
    const c = await Chat.load(chatId, { resolve: { messages: { $each: { parts: { $each: { text: true, $onError: "catch" } } } } }, loadAs: user.account });
    return c.$isLoaded ? c : null;
  };
  await expect.poll(async () => (await load())?.state, { timeout: 20_000 }).toMatch(/^(human|error)$/);
  return (await load())!;
}

export interface SeenPart {
  type: string;
  text: string;
  typeName?: string;
  state?: string;
  input?: unknown;
  output?: unknown;
  errorText?: string;
}

/** The parts of a message as plain data, tool input and output parsed. */
export async function partsOf(chat: NonNullable<Awaited<ReturnType<typeof settledChat>>>, messageId: string, user: TestUser): Promise<SeenPart[]> {
  const message = chat.messages.find((m) => m.$jazz.id === messageId);
  if (!message) throw new Error("message not found");
  const out: SeenPart[] = [];
  for (const part of message.parts) {
    if (!part.$isLoaded) continue;
    if (part.type !== "tool") {
      out.push({ type: part.type, text: part.text.$isLoaded ? part.text.toString() : "" });
      continue;
    }
    const json = async (id: string | undefined) => {
      if (!id) return undefined;
      const text = await co.plainText().load(id, { loadAs: user.account });
      if (!text.$isLoaded) return undefined;
      try {
        return JSON.parse(text.toString());
      } catch {
        return text.toString();
      }
    };
    out.push({
      type: "tool",
      text: "",
      typeName: part.typeName,
      state: part.state,
      input: await json(part.$jazz.refs.inputV2?.id),
      output: await json(part.$jazz.refs.outputV2?.id),
      errorText: part.errorText,
    });
  }
  return out;
}

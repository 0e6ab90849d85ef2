import { co, Group } from "jazz-tools";
import { Chat, ChatMessage } from "@sundew/jazz-schema";
import { captureLogs, messageOf } from "../../utils/test/capture-logs.ts";
import { workspaceChatActions, type WorkspaceChatActions } from "../src/index.ts";
import { signedInAccount } from "./support.ts";

const logs = captureLogs();

let owner: Group;
let chats: co.loaded<co.List<typeof Chat>>;
let actions: WorkspaceChatActions;

beforeEach(async () => {
  const me = await signedInAccount();
  owner = Group.create({ owner: me });
  chats = co.list(Chat).create([], owner);
  actions = workspaceChatActions({ workspaceId: "co_zW", clerkUserId: "user_me", chats });
});

const deepChat = (id: string) =>
  Chat.load(id, {
    resolve: { summary: true, config: true, messages: { $each: { parts: { $each: { text: true } } } } },
  });

test("createChat without initial text: one user message with one empty, done text part", async () => {
  const older = actions.createChat({ initialText: "first" });
  const chat = actions.createChat();
  expect(chats.map((c) => c?.$jazz.id)).toEqual([chat.$jazz.id, older.$jazz.id]);

  const loaded = await deepChat(chat.$jazz.id);
  assert(loaded.$isLoaded);
  expect({
    version: loaded.version,
    deleted: loaded.deleted,
    title: loaded.title,
    state: loaded.state,
    cancelled: loaded.cancelled,
    errorText: loaded.errorText,
    summary: loaded.summary.toString(),
  }).toEqual({
    version: 4,
    deleted: false,
    title: "Chat title placeholder",
    state: "human",
    cancelled: false,
    errorText: "",
    summary: "",
  });
  expect({ ...loaded.config.toJSON() }).toMatchObject({
    version: 2,
    useMemory: true,
    useNoteSearch: true,
    useWebSearch: true,
    contextNoteIds: [],
  });
  expect(loaded.messages).toHaveLength(1);
  const [message] = loaded.messages;
  expect([message.role, message.version, message.deleted]).toEqual(["user", 1, false]);
  expect(message.parts.map((p) => [p.type, p.type === "text" ? p.state : null, p.text.toString()])).toEqual([
    ["text", "done", ""],
  ]);
  expect(logs.map(messageOf)).toContain("Creating chat");
  expect(logs.find((r) => messageOf(r) === "Creating chat")?.properties).toMatchObject({
    workspaceId: "co_zW",
    clerkUserId: "user_me",
  });
});

test("createChat with initial text puts it into the draft's text part", async () => {
  const chat = await deepChat(actions.createChat({ initialText: "Hello" }).$jazz.id);
  assert(chat.$isLoaded);
  expect(chat.messages[0].parts[0].text.toString()).toBe("Hello");
});

test("every record a chat is made of has the owner of the chat list", async () => {
  const chat = await deepChat(actions.createChat().$jazz.id);
  assert(chat.$isLoaded);
  const message = chat.messages[0];
  const records = [chat, chat.config, chat.summary, chat.messages, message, message.parts, ...message.parts, message.parts[0].text];
  expect(new Set(records.map((r) => r.$jazz.owner.$jazz.id))).toEqual(new Set([owner.$jazz.id]));
});

test("messages made one after the other have increasing ids and are inserted nowhere", () => {
  const made = [actions.newHumanMessage(), actions.newAiMessage(), actions.newHumanMessage({ text: "x" })];
  const ids = made.map((m) => m.messageId);
  expect([...ids].sort()).toEqual(ids);
  expect(new Set(ids).size).toBe(3);
  expect(ids.every((id) => /^[0-9A-HJKMNP-TV-Z]{26}$/.test(id))).toBe(true);
  expect(chats.length).toBe(0);
});

test.each([
  ["newAiMessage", () => actions.newAiMessage(), "assistant", []],
  ["newHumanMessage", () => actions.newHumanMessage({ text: "draft" }), "user", [["text", "draft"]]],
])("%s makes a %s message", async (_, make, role, parts) => {
  const message = await ChatMessage.load(make().$jazz.id, { resolve: { parts: { $each: { text: true } } } });
  assert(message.$isLoaded);
  expect(message.role).toBe(role);
  expect(message.parts.map((p) => [p.type, p.text.toString()])).toEqual(parts);
});

test("newTextPart holds the given text or the empty text", () => {
  const withText = actions.newTextPart({ text: "abc" });
  const empty = actions.newTextPart();
  expect([withText.type, withText.state]).toEqual(["text", "done"]);
  expect([withText.text?.toString(), empty.text?.toString()]).toEqual(["abc", ""]);
});

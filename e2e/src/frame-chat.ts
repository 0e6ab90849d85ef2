// The window's frame as the page draws it (the caption buttons and the strip that drags the window), what
// the program writes to its output, and a second person who reaches the back end with a token of their own.
import fs from "node:fs";
import https from "node:https";
import path from "node:path";
import type { WebElement } from "selenium-webdriver";
import type { RunningApp } from "./app.ts";
import { repoRoot } from "./config.ts";
import { mailboxCodes, visible } from "./ui.ts";
import { waitFor } from "./wait.ts";
import { windowStates } from "./x11.ts";

export type CaptionControl = "minimize" | "maximize" | "close";

/** The caption button of the page's title strip, once the page has drawn it. */
export function captionButton(app: RunningApp, control: CaptionControl): Promise<WebElement> {
  return visible(app.driver, `#sundew-caption-${control}`, undefined, 30_000);
}

/** What the maximise button shows: its label and the drawing of its icon. */
export async function maximizeGlyph(app: RunningApp): Promise<{ label: string | null; drawing: string }> {
  const shown = await captionButton(app, "maximize");
  return app.driver.executeScript(
    "return { label: arguments[0].getAttribute('aria-label'), drawing: arguments[0].querySelector('svg')?.innerHTML ?? '' };",
    shown,
  );
}

const MAXIMIZED = ["_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"];

/** Whether the window manager has the window maximised both ways. */
export async function isMaximized(app: RunningApp, window: number): Promise<boolean> {
  const states = await windowStates(app.x11, window);
  return MAXIMIZED.every((state) => states.includes(state));
}

/** Whether the window manager has the window minimised (hidden as an icon, not mapped). */
export async function isMinimized(app: RunningApp, window: number): Promise<boolean> {
  return (await windowStates(app.x11, window)).includes("_NET_WM_STATE_HIDDEN") && !(await app.x11.isViewable(window));
}

/**
 * Starts counting, in the page, the primary presses that reach it; `pagePresses` reads the count. A press on
 * the strip hands the drag to the window manager, so a drag waits for the press before it moves the pointer.
 */
export async function countPagePresses(app: RunningApp): Promise<void> {
  await app.driver.executeScript(`
    if (window.__e2ePresses === undefined) {
      window.__e2ePresses = 0;
      window.addEventListener("mousedown", (event) => { if (event.button === 0) window.__e2ePresses++; }, true);
    }
  `);
}

export function pagePresses(app: RunningApp): Promise<number> {
  return app.driver.executeScript<number>("return window.__e2ePresses ?? 0;");
}

/** The lines the program wrote to its output and error streams so far (WebKitWebDriver passes both through). */
export function programOutput(app: RunningApp): string[] {
  try {
    return fs.readFileSync(app.logFile, "utf8").split("\n");
  } catch {
    return [];
  }
}

/**
 * The page's console messages in the program's output, as the console shows them: the styling markers ("%c")
 * of a message are taken out, since the console applies them as styles rather than printing them.
 */
export function consoleMessages(app: RunningApp): string[] {
  const messages: string[] = [];
  for (const line of programOutput(app)) {
    // WebKit writes each message as "[<script>:<line>:<column>: ]CONSOLE [<source> ]<level> <text> <style arguments>",
    // and a message with line breaks goes on over the next lines of the output.
    const start = /^(?:\S+:\d+:\d+: )?(CONSOLE .*)$/.exec(line);
    if (start) messages.push(start[1]);
    else if (messages.length > 0) messages[messages.length - 1] += `\n${line}`;
  }
  return messages.map((message) => message.replaceAll("%c", ""));
}

// ---- a second person, signed up through the authentication stand-in --------------------------------------

const AUTH_URL = "https://127.0.0.1:4201";
const BACKEND_URL = "http://127.0.0.1:4202";

interface FrontendAnswer {
  status: number;
  body: { response?: { id?: string; created_session_id?: string | null }; jwt?: string; errors?: unknown };
  clientToken: string | null;
}

/** One call of the authentication stand-in's Frontend API as a native client makes it. */
function frontendCall(apiPath: string, form: Record<string, string>, clientToken: string | null): Promise<FrontendAnswer> {
  const ca = fs.readFileSync(path.join(repoRoot, ".dev-secrets", "ca.pem"));
  const body = new URLSearchParams(form).toString();
  const headers: Record<string, string> = { "content-type": "application/x-www-form-urlencoded" };
  if (clientToken) headers.authorization = clientToken;
  return new Promise((resolve, reject) => {
    const request = https.request(`${AUTH_URL}/v1${apiPath}?_is_native=1`, { method: "POST", ca, headers }, (res) => {
      let text = "";
      res.setEncoding("utf8");
      res.on("data", (chunk: string) => (text += chunk));
      res.on("end", () => {
        const returned = res.headers.authorization;
        resolve({ status: res.statusCode ?? 0, body: JSON.parse(text || "{}"), clientToken: typeof returned === "string" ? returned : clientToken });
      });
    });
    request.on("error", reject);
    request.end(body);
  });
}

function expectOk(answer: FrontendAnswer, what: string): FrontendAnswer {
  if (answer.status !== 200) throw new Error(`${what} answered ${answer.status}: ${JSON.stringify(answer.body)}`);
  return answer;
}

/**
 * Signs an address up with the e-mail code from the development mailbox, as the sign-up screen does, and
 * returns a token of the template the page sends to the back end's "/rpc/" endpoints.
 */
export async function signUpElsewhere(email: string): Promise<string> {
  const created = expectOk(await frontendCall("/client/sign_ups", { email_address: email }, null), "the sign-up");
  const signUpId = created.body.response?.id;
  if (!signUpId) throw new Error(`the sign-up has no id: ${JSON.stringify(created.body)}`);
  let client = created.clientToken;
  client = expectOk(
    await frontendCall(`/client/sign_ups/${signUpId}/prepare_verification`, { strategy: "email_code" }, client),
    "sending the code",
  ).clientToken;
  const [code] = await waitFor("the sign-up code in the mailbox", async () => {
    const codes = await mailboxCodes(email);
    return codes.length > 0 ? codes.slice(-1) : undefined;
  });
  const verified = expectOk(
    await frontendCall(`/client/sign_ups/${signUpId}/attempt_verification`, { strategy: "email_code", code: code! }, client),
    "the code",
  );
  const sessionId = verified.body.response?.created_session_id;
  if (!sessionId) throw new Error(`the sign-up made no session: ${JSON.stringify(verified.body)}`);
  const token = expectOk(await frontendCall(`/client/sessions/${sessionId}/tokens/sd-main`, {}, verified.clientToken), "the token");
  if (!token.body.jwt) throw new Error("the token answer holds no token");
  return token.body.jwt;
}

/** Asks the back end to run a chat with a bearer token, as the page does; resolves to the status and the answer. */
export async function callRunChat(
  token: string,
  body: { chatId: string; workspaceId: string; replyMessageId: string },
): Promise<{ status: number; answer: unknown }> {
  const response = await fetch(`${BACKEND_URL}/rpc/runChat`, {
    method: "POST",
    headers: { authorization: `Bearer ${token}`, "content-type": "application/json" },
    body: JSON.stringify(body),
  });
  return { status: response.status, answer: await response.json().catch(() => null) };
}

// ---- the chat's records, read through the sync server as the signed-in person ------------------------------

/** The chat as its records hold it: its state, and per message the role and each part's kind, state and text. */
export interface ChatRecord {
  chatId: string;
  state: string;
  errorText: string;
  cancelled: boolean;
  messages: Array<{ id: string; role: string; parts: string[] }>;
}

/** A sync client of the person signed in to the page, on a node of its own (a second session of the same account). */
export interface SyncReader {
  /** The newest chat of the person in the workspace. */
  newestChat(workspaceId: string, userId: string): Promise<ChatRecord>;
  /**
   * Replaces the text of the newest answer's last text part in that chat with `markdown`, as a reply written
   * by the back end would read, and waits until the sync server has it.
   */
  rewriteLastAnswer(workspaceId: string, userId: string, markdown: string): Promise<void>;
  close(): Promise<void>;
}

const SYNC_URL = "ws://127.0.0.1:4200/?key=dev@sundew.local";

/** Opens a sync client with the account whose secret the page keeps in its local storage. */
export async function syncReaderOfPage(app: RunningApp): Promise<SyncReader> {
  const raw = await app.driver.executeScript<string | null>('return localStorage.getItem("jazz-logged-in-secret");');
  if (!raw) throw new Error("the page keeps no sync account");
  const { accountID, accountSecret } = JSON.parse(raw) as { accountID: string; accountSecret: string };
  const { startWorker } = await import("jazz-tools/worker");
  const { WebSocket } = await import("ws");
  const { Chat, SundewWorkspace } = await import("@sundew/jazz-schema");
  const { worker, shutdownWorker, waitForConnection } = await startWorker({
    accountID,
    accountSecret,
    syncServer: SYNC_URL,
    WebSocket: WebSocket as never,
    skipInboxLoad: true,
    asActiveAccount: false,
  });
  await waitForConnection();
  const loadNewestChat = async (workspaceId: string, userId: string) => {
    const workspace = await SundewWorkspace.load(workspaceId, {
      resolve: { members: { $each: { chats: { $each: { $onError: "catch" } } } } },
      loadAs: worker,
    });
    if (!workspace.$isLoaded) throw new Error(`the workspace ${workspaceId} does not load`);
    const chatId = workspace.members[userId]?.chats.at(-1)?.$jazz.id;
    if (!chatId) throw new Error(`no chat of ${userId} in the workspace`);
    const chat = await Chat.load(chatId, {
      resolve: { messages: { $each: { parts: { $each: { text: true, $onError: "catch" } } } } },
      loadAs: worker,
    });
    if (!chat.$isLoaded) throw new Error(`the chat ${chatId} does not load`);
    return { chatId, chat };
  };
  return {
    async rewriteLastAnswer(workspaceId, userId, markdown) {
      const { chat } = await loadNewestChat(workspaceId, userId);
      const answer = chat.messages.filter((message) => message.role === "assistant").at(-1);
      const part = answer?.parts.filter((p) => p?.$isLoaded && p.type === "text").at(-1);
      if (!part?.$isLoaded || part.type !== "text") throw new Error("the chat has no answer with text");
      part.text.$jazz.applyDiff(markdown);
      await worker.$jazz.waitForAllCoValuesSync();
    },
    async newestChat(workspaceId, userId) {
      const { chatId, chat } = await loadNewestChat(workspaceId, userId);
      return {
        chatId,
        state: chat.state,
        errorText: chat.errorText,
        cancelled: chat.cancelled,
        messages: chat.messages.map((message) => ({
          id: message.$jazz.id,
          role: message.role,
          parts: message.parts.map((part) => (part?.$isLoaded ? `${part.type} ${"state" in part ? part.state : ""}: ${String(part.text ?? "")}` : "(not loaded)")),
        })),
      };
    },
    close: () => shutdownWorker(),
  };
}

/** Posts to a development route of the back end with the services' secret key. */
async function devRoute(route: string, body: unknown, what: string): Promise<void> {
  const secretKey = fs.readFileSync(path.join(repoRoot, ".dev-secrets", "auth-secret-key"), "utf8").trim();
  const response = await fetch(`${BACKEND_URL}${route}`, {
    method: "POST",
    headers: { authorization: `Bearer ${secretKey}`, "content-type": "application/json" },
    body: JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`the back end refused ${what}: ${response.status} ${await response.text()}`);
}

/** Makes the back end answer every chat run with this status for a while (null: run chats again). */
export function failChatRuns(status: number | null, forMs = 120_000): Promise<void> {
  return devRoute("/dev/faults/runChat", status === null ? { status } : { status, forMs }, "the fault");
}

/** Points the back end's chat runs at an OpenAI-compatible endpoint on this machine (null: its own model again). */
export function useChatModel(endpoint: { baseUrl: string; model: string } | null): Promise<void> {
  return devRoute("/dev/chatModel", endpoint ?? { baseUrl: null }, "the model");
}

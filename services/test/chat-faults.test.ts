import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ChatModelSwitch, ChatRunFaults, MAX_FAULT_MS } from "../src/backend/chat-faults.ts";
import type { ChatModel } from "../src/backend/model.ts";
import type { EndpointSettings } from "../src/backend/model-openai.ts";
import { startStack, type Stack } from "./support/stack.ts";
import { testSecrets } from "./support/secrets.ts";

describe("chat-run faults", () => {
  it.each([
    [{ status: 500, forMs: 1_000 }, null, 500],
    [{ status: 503, forMs: MAX_FAULT_MS }, null, 503],
    [{ status: null }, null, null],
    [{ status: 404, forMs: 1_000 }, /Expected/, null],
    [{ status: 500, forMs: 0 }, /Expected/, null],
    [{ status: 500, forMs: MAX_FAULT_MS + 1 }, /Expected/, null],
    [{ status: 500 }, /Expected/, null],
    [undefined, /Expected/, null],
  ])("a request %o is refused with %s and leaves the status %s", (body, refusal, status) => {
    const faults = new ChatRunFaults(() => 0);
    const refused = faults.apply(body);
    if (refusal) expect(refused).toMatch(refusal);
    else expect(refused).toBeNull();
    expect(faults.current()).toBe(status);
  });

  it("a fault ends by itself when its time is up, and a clearing request ends it at once", () => {
    let now = 10_000;
    const faults = new ChatRunFaults(() => now);
    faults.apply({ status: 500, forMs: 1_000 });
    now += 999;
    expect(faults.current()).toBe(500);
    now += 1;
    expect(faults.current()).toBeNull();
    faults.apply({ status: 502, forMs: 60_000 });
    expect(faults.current()).toBe(502);
    faults.apply({ status: null });
    expect(faults.current()).toBeNull();
  });
});

describe("the switch of the chat model", () => {
  const answering = (text: string): ChatModel => ({ next: async () => ({ text, toolCalls: [] }) });
  const made: EndpointSettings[] = [];
  const model = new ChatModelSwitch(answering("standard"), (settings) => (made.push(settings), answering(`endpoint ${settings.baseUrl}`)));
  const answer = async () => (await model.next([], { tools: [], webAccess: false })).text;

  it.each([
    ["an address of another machine", { baseUrl: "http://192.0.2.1:8080/v1", model: "m" }],
    ["https on this machine", { baseUrl: "https://127.0.0.1:8080/v1", model: "m" }],
    ["a host name that only starts like loopback", { baseUrl: "http://127.0.0.1.example.com/v1", model: "m" }],
    ["credentials before a loopback-looking host", { baseUrl: "http://127.0.0.1@192.0.2.1/v1", model: "m" }],
    ["not an address", { baseUrl: "localhost", model: "m" }],
    ["no model", { baseUrl: "http://127.0.0.1:8080/v1" }],
  ])("refuses %s and keeps the model it has", async (_name, body) => {
    expect(model.apply(body)).toMatch(/^Expected/);
    expect(await answer()).toBe("standard");
  });

  it("points chat runs at an endpoint on this machine, and back", async () => {
    expect(model.apply({ baseUrl: "http://127.0.0.1:8080/v1/", model: "m", timeoutMs: 5_000 })).toBeNull();
    expect(made.at(-1)).toEqual({ baseUrl: "http://127.0.0.1:8080/v1", apiKey: "", model: "m", timeoutMs: 5_000 });
    expect(await answer()).toBe("endpoint http://127.0.0.1:8080/v1");
    expect(model.apply({ baseUrl: "http://[::1]:9/v1", model: "m" })).toBeNull();
    expect(await answer()).toBe("endpoint http://[::1]:9/v1");
    expect(model.apply({ baseUrl: null })).toBeNull();
    expect(await answer()).toBe("standard");
  });
});

describe("the back end's fault route", () => {
  let stack: Stack;
  const secret = () => testSecrets().authSecretKey;
  const setFault = (body: unknown, authorization?: string, origin?: string) =>
    fetch(`${stack.backend.url}/dev/faults/runChat`, {
      method: "POST",
      headers: {
        "content-type": "application/json",
        ...(authorization ? { authorization } : {}),
        ...(origin ? { origin } : {}),
      },
      body: JSON.stringify(body),
    });
  const runChat = () =>
    fetch(`${stack.backend.url}/rpc/runChat`, {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ chatId: "co_zChat", workspaceId: "co_zWorkspace", replyMessageId: "co_zReply" }),
    });

  beforeAll(async () => {
    stack = await startStack();
  });
  afterAll(async () => {
    await stack?.stop();
  });

  it.each([
    ["no key", undefined, 401],
    ["a wrong key", "Bearer sk_test_wrong", 401],
    ["the key without the scheme", "SECRET", 401],
  ])("with %s the route refuses and chat runs go on as before", async (_label, authorization, status) => {
    const answer = await setFault({ status: 500, forMs: 60_000 }, authorization === "SECRET" ? secret() : authorization);
    expect(answer.status).toBe(status);
    // Without a token the normal path answers as it always does.
    expect((await runChat()).status).toBe(401);
  });

  it("with the secret key chat runs answer the chosen status until the fault is cleared", async () => {
    const set = await setFault({ status: 500, forMs: 60_000 }, `Bearer ${secret()}`, "app://localhost");
    expect(set.status).toBe(200);
    expect(set.headers.get("access-control-allow-origin")).toBeNull();
    const failing = await runChat();
    expect(failing.status).toBe(500);
    expect(await failing.json()).toEqual({ error: "Chat runs are failing for a test" });

    expect((await setFault({ status: null }, `Bearer ${secret()}`)).status).toBe(200);
    expect((await runChat()).status).toBe(401);
  });

  it.each([
    ["no key", undefined, 401],
    ["a wrong key", "Bearer sk_test_wrong", 401],
    ["the secret key, an address elsewhere", "SECRET", 400],
  ])("the model route with %s changes nothing", async (_label, authorization, status) => {
    const answer = await fetch(`${stack.backend.url}/dev/chatModel`, {
      method: "POST",
      headers: { "content-type": "application/json", ...(authorization ? { authorization: authorization === "SECRET" ? `Bearer ${secret()}` : authorization } : {}) },
      body: JSON.stringify({ baseUrl: "http://192.0.2.1/v1", model: "m" }),
    });
    expect(answer.status).toBe(status);
  });

  it("a malformed fault is refused and sets nothing", async () => {
    const answer = await setFault({ status: 200, forMs: 60_000 }, `Bearer ${secret()}`);
    expect(answer.status).toBe(400);
    expect((await runChat()).status).toBe(401);
  });
});

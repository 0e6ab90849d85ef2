import { describe, expect, it, vi } from "vitest";
import { createShellFetch, routeOriginThrough, type ShellInvoke } from "@/auth/shell-fetch";

interface Call {
  cmd: string;
  args?: Record<string, unknown>;
}

/** A shell whose HTTP plug-in answers one response; every command is recorded. */
function fakeShell(response: { status: number; headers?: [string, string][]; body?: unknown }) {
  const calls: Call[] = [];
  const invoke = vi.fn(async (cmd: string, args?: Record<string, unknown>) => {
    calls.push({ cmd, args });
    if (cmd === "plugin:http|fetch") return 7;
    if (cmd === "plugin:http|fetch_send") {
      return { status: response.status, statusText: "", url: "https://h/x", headers: response.headers ?? [], rid: 7 };
    }
    if (cmd === "plugin:http|fetch_read_body") return response.body ?? [];
    return null;
  }) as unknown as ShellInvoke;
  return { invoke, calls };
}

const bytes = (text: string) => Array.from(new TextEncoder().encode(text));

describe("createShellFetch", () => {
  it.each([
    ["GET without body", { method: "GET" }, null],
    ["POST with a form body", { method: "POST", body: "a=1&b=%C3%A4" }, bytes("a=1&b=%C3%A4")],
    ["POST with bytes", { method: "post", body: new Uint8Array([1, 2, 3]) }, [1, 2, 3]],
  ])("sends %s through the HTTP plug-in", async (_case, init, data) => {
    const shell = fakeShell({ status: 200, body: bytes("{}") });
    await createShellFetch(shell.invoke)("https://127.0.0.1:4201/v1/client?x=1", {
      ...init,
      headers: { "Content-Type": "application/x-www-form-urlencoded", Authorization: "abc" },
    });
    expect(shell.calls.map((c) => c.cmd)).toEqual(["plugin:http|fetch", "plugin:http|fetch_send", "plugin:http|fetch_read_body"]);
    const config = (shell.calls[0].args as { clientConfig: Record<string, unknown> }).clientConfig;
    expect(config).toMatchObject({ method: init.method.toUpperCase(), url: "https://127.0.0.1:4201/v1/client?x=1", data });
    const headers = (config.headers as [string, string][]).map(([k, v]) => [k.toLowerCase(), v]).sort();
    expect(headers).toEqual([
      ["authorization", "abc"],
      ["content-type", "application/x-www-form-urlencoded"],
    ]);
    expect(shell.calls[1].args).toEqual({ rid: 7 });
  });

  it("answers with the shell's status, headers and body", async () => {
    const shell = fakeShell({
      status: 422,
      headers: [["Authorization", "client-jwt"], ["content-type", "application/json"]],
      body: bytes('{"errors":[]}'),
    });
    const response = await createShellFetch(shell.invoke)("https://h/v1/client");
    expect(response.status).toBe(422);
    expect(response.headers.get("authorization")).toBe("client-jwt");
    expect(await response.json()).toEqual({ errors: [] });
    expect(response.url).toBe("https://h/x");
  });

  it.each([
    ["an array of bytes", bytes("hé")],
    ["an ArrayBuffer", new TextEncoder().encode("hé").buffer],
    ["a string", "hé"],
  ])("reads a body answered as %s", async (_case, body) => {
    const shell = fakeShell({ status: 200, body });
    expect(await (await createShellFetch(shell.invoke)("https://h/")).text()).toBe("hé");
  });

  it("gives a 204 answer no body instead of failing", async () => {
    const shell = fakeShell({ status: 204, body: [] });
    const response = await createShellFetch(shell.invoke)("https://h/", { method: "DELETE" });
    expect(response.status).toBe(204);
    expect(await response.text()).toBe("");
  });

  it("refuses an aborted request before it reaches the shell", async () => {
    const shell = fakeShell({ status: 200 });
    const controller = new AbortController();
    controller.abort();
    await expect(createShellFetch(shell.invoke)("https://h/", { signal: controller.signal })).rejects.toMatchObject({
      name: "AbortError",
    });
    expect(shell.calls).toEqual([]);
  });

  it("cancels the shell's request when aborted while it runs", async () => {
    const controller = new AbortController();
    const calls: string[] = [];
    const invoke = (async (cmd: string) => {
      calls.push(cmd);
      if (cmd === "plugin:http|fetch") return 3;
      if (cmd === "plugin:http|fetch_send") {
        controller.abort();
        return { status: 200, headers: [], rid: 3 };
      }
      return null;
    }) as ShellInvoke;
    await expect(createShellFetch(invoke)("https://h/", { signal: controller.signal })).rejects.toMatchObject({
      name: "AbortError",
    });
    expect(calls).toContain("plugin:http|fetch_cancel");
  });

  it("passes the shell's refusal on as the fetch's failure", async () => {
    const invoke = (async () => {
      throw "url not allowed on the configured scope: http://h/";
    }) as ShellInvoke;
    await expect(createShellFetch(invoke)("http://h/")).rejects.toBe("url not allowed on the configured scope: http://h/");
  });
});

describe("routeOriginThrough", () => {
  it.each([
    ["the routed origin", "https://127.0.0.1:4201/v1/environment", "routed"],
    ["a URL object of the routed origin", new URL("https://127.0.0.1:4201/v1/client"), "routed"],
    ["another port", "https://127.0.0.1:4202/trpc", "original"],
    ["plain HTTP to the same host", "http://127.0.0.1:4201/v1/client", "original"],
    ["a look-alike host", "https://127.0.0.1.evil.test:4201/v1", "original"],
  ])("sends %s to the %s fetch", async (_case, input, expected) => {
    const original = vi.fn(async () => new Response("original"));
    const routed = vi.fn(async () => new Response("routed"));
    const target = { fetch: original, location: { href: "app://localhost/" } } as unknown as typeof globalThis;
    const restore = routeOriginThrough("https://127.0.0.1:4201", routed, target);
    expect(await (await target.fetch(input)).text()).toBe(expected);
    restore();
    expect(target.fetch).toBe(original);
  });
});

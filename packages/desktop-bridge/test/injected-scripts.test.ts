// The shell's injected page scripts, run in one document: the bridge's page side and the
// isolated bridge world, with the shell's reply handler replaced by a table.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { beforeEach, describe, expect, it } from "vitest";

const scripts = resolve(__dirname, "../../../apps/frontend-native-2/shell/src/context/scripts");
const source = (name: string) => readFileSync(resolve(scripts, name), "utf8");

type Handler = (message: { cmd: string; args: unknown }) => { ok: boolean; value?: unknown; error?: string };
let handler: Handler;
let received: { cmd: string; args: unknown }[];

// WebKit delivers a window's own postMessage with event.source === window; the test DOM does
// not, so the platform's delivery is stood in for here.
window.postMessage = ((data: unknown) => {
  setTimeout(() => window.dispatchEvent(new MessageEvent("message", { data: structuredClone(data), source: window as never })));
}) as typeof window.postMessage;

let installed = false;
beforeEach(() => {
  received = [];
  handler = () => ({ ok: true, value: null });
  const g = globalThis as Record<string, unknown>;
  g.webkit = {
    messageHandlers: {
      sundew: {
        postMessage: async (text: string) => {
          const message = JSON.parse(text);
          received.push(message);
          return JSON.stringify(handler(message));
        },
      },
    },
  };
  if (installed) return;
  // The scripts define their globals once per page, as in the web view.
  installed = true;
  new Function(source("internals.js"))();
  new Function(source("bridge_world.js"))();
  new Function(source("global_api.js"))();
});

const internals = () => (globalThis as unknown as { __SUNDEW_INTERNALS__: { invoke: (c: string, a?: unknown) => Promise<unknown> } }).__SUNDEW_INTERNALS__;

describe("injected bridge scripts", () => {
  it("carries a call to the handler and the value back", async () => {
    handler = ({ cmd }) => ({ ok: true, value: { echoed: cmd } });
    await expect(internals().invoke("plugin:app|version", { a: 1 })).resolves.toEqual({ echoed: "plugin:app|version" });
    expect(received.at(-1)).toEqual({ cmd: "plugin:app|version", args: { a: 1 } });
  });

  it("rejects with the shell's error text", async () => {
    handler = () => ({ ok: false, error: "Command plugin:window|set_title not allowed by ACL" });
    await expect(internals().invoke("plugin:window|set_title")).rejects.toBe("Command plugin:window|set_title not allowed by ACL");
  });

  it("sends byte arrays as base64 and turns byte answers into Uint8Array", async () => {
    handler = () => ({ ok: true, value: { body: { __sundew_bytes: "AAEC/w==" } } });
    const value = (await internals().invoke("plugin:http|fetch_read_body", { data: new Uint8Array([104, 105]) })) as {
      body: Uint8Array;
    };
    expect(received.at(-1)?.args).toEqual({ data: { __sundew_bytes: "aGk=" } });
    expect(value.body).toBeInstanceOf(Uint8Array);
    expect([...value.body]).toEqual([0, 1, 2, 255]);
  });

  it("ignores calls posted by another window", async () => {
    const before = received.length;
    window.dispatchEvent(
      new MessageEvent("message", { data: { __sundew: "invoke", id: 999, cmd: "plugin:process|exit", args: {} }, source: null }),
    );
    await new Promise((r) => setTimeout(r, 20));
    expect(received.length).toBe(before);
  });

  it("the global API writes downloads through fs write_file with the Download base folder", async () => {
    const api = (globalThis as unknown as { __SUNDEW__: { fs: { writeFile: (p: string, d: Uint8Array, o: unknown) => Promise<unknown> } } }).__SUNDEW__;
    await api.fs.writeFile("n.md", new Uint8Array([35]), { baseDir: 7 });
    expect(received.at(-1)).toEqual({ cmd: "plugin:fs|write_file", args: { path: "n.md", data: { __sundew_bytes: "Iw==" }, options: { baseDir: 7 } } });
  });
});

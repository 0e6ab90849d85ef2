// A scripted OpenAI-compatible chat-completions server on this machine, as llama.cpp's llama-server or Ollama
// would serve a model: it streams its answers as server-sent events, first a tool call sent in pieces and
// without an id, then, once it has the tool's result, a think block and an answer a few words at a time.
import http from "node:http";
import type { AddressInfo } from "node:net";

export interface ScriptedModel {
  /** The base address to configure, ending in "/v1". */
  baseUrl: string;
  /** The request bodies it received, oldest first. */
  requests: Array<{ stream?: boolean; messages: Array<{ role: string; content: string | null; tool_call_id?: string; tool_calls?: Array<{ id: string }> }> }>;
  close(): Promise<void>;
}

export interface ModelScript {
  /** The search the model asks for before it answers. */
  query: string;
  thinking: string;
  answer: string;
  /** Pause between the pieces of the answer, so that a reader sees it grow. */
  pauseMs: number;
}

const event = (delta: unknown) => `data: ${JSON.stringify({ object: "chat.completion.chunk", choices: [{ index: 0, delta, finish_reason: null }] })}\n\n`;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export async function startScriptedModel(script: ModelScript): Promise<ScriptedModel> {
  const requests: ScriptedModel["requests"] = [];
  const server = http.createServer(async (req, res) => {
    let raw = "";
    for await (const chunk of req) raw += chunk;
    if (req.method !== "POST" || req.url !== "/v1/chat/completions") {
      res.writeHead(404).end();
      return;
    }
    const body = JSON.parse(raw) as ScriptedModel["requests"][number];
    requests.push(body);
    res.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-cache" });
    if (body.messages.at(-1)?.role !== "tool") {
      const args = JSON.stringify({ query: script.query });
      const cut = Math.floor(args.length / 2);
      res.write(event({ role: "assistant", tool_calls: [{ index: 0, type: "function", function: { name: "workspace_search_agent", arguments: "" } }] }));
      res.write(event({ tool_calls: [{ index: 0, function: { arguments: args.slice(0, cut) } }] }));
      res.write(event({ tool_calls: [{ index: 0, function: { arguments: args.slice(cut) } }] }));
    } else {
      res.write(event({ role: "assistant", content: `<think>${script.thinking}</think>\n\n` }));
      for (const word of script.answer.match(/\S+\s*/g) ?? []) {
        await sleep(script.pauseMs);
        res.write(event({ content: word }));
      }
    }
    res.end("data: [DONE]\n\n");
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    baseUrl: `http://127.0.0.1:${(server.address() as AddressInfo).port}/v1`,
    requests,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

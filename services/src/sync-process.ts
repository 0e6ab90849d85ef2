// The sync server in a Node process of its own: its memory and its work are its own, so a caller that
// writes or measures much (a benchmark filling thousands of notes) neither shares its heap nor waits on its
// collections. Run with IPC (`startSyncServerProcess`); the child reports its port and stops on "stop".
import { fork, type ChildProcess } from "node:child_process";
import { fileURLToPath } from "node:url";
import type { MemoryCount, SyncServer, SyncServerOptions } from "./sync-server.ts";

const STOP_MS = 15_000;
/**
 * The child's heap limit. With the value collector off the server holds every value it has received in
 * memory, and near Node's default limit (reached at about 7,000 notes of 1 KB) the engine's collector runs
 * all the time and the server slows about tenfold.
 */
const HEAP_LIMIT_MIB = 8192;

export interface SyncServerProcess extends SyncServer {
  /** The child's process id, for measuring its memory. */
  pid: number;
}

/** Starts `sync-server.ts` in a child process on `opts`; resolves once it listens. */
export async function startSyncServerProcess(opts: SyncServerOptions): Promise<SyncServerProcess> {
  const child = fork(fileURLToPath(import.meta.url), [], {
    execArgv: [`--max-old-space-size=${HEAP_LIMIT_MIB}`, "--import", "tsx"],
    stdio: ["ignore", "inherit", "inherit", "ipc"],
  });
  const port = await new Promise<number>((resolve, reject) => {
    const exited = (code: number | null) => reject(Object.assign(new Error(`the sync server exited (${code}) while starting`), { code: "SYNC_EXITED" }));
    child.once("exit", exited);
    child.once("message", (message: { port?: number; error?: string; code?: string }) => {
      child.off("exit", exited);
      if (message.port) resolve(message.port);
      else reject(Object.assign(new Error(message.error ?? "the sync server did not start"), { code: message.code }));
    });
    child.send({ start: opts });
  }).catch(async (error: unknown) => {
    await ended(child);
    throw error;
  });
  return {
    port,
    url: `ws://127.0.0.1:${port}`,
    pid: child.pid!,
    collect() {
      return new Promise<MemoryCount>((resolve, reject) => {
        const exited = () => reject(new Error("the sync server exited"));
        const answer = (message: { collected?: MemoryCount }) => {
          if (!message.collected) return;
          child.off("message", answer);
          child.off("exit", exited);
          resolve(message.collected);
        };
        child.on("message", answer);
        child.once("exit", exited);
        child.send("collect");
      });
    },
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      const exit = new Promise((resolve) => child.once("exit", resolve));
      child.send("stop");
      const timer = setTimeout(() => child.kill("SIGKILL"), STOP_MS);
      await exit;
      clearTimeout(timer);
    },
  };
}

/** Waits for a child that is about to exit, killing it when it does not. */
async function ended(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exit = new Promise((resolve) => child.once("exit", resolve));
  const timer = setTimeout(() => child.kill("SIGKILL"), STOP_MS);
  await exit;
  clearTimeout(timer);
}

/** In the child: start on the first message, collect on "collect", stop on "stop" or when the parent goes away. */
async function serve(): Promise<void> {
  const { startSyncServer } = await import("./sync-server.ts");
  let server: SyncServer | undefined;
  const stop = async () => {
    await server?.stop().catch(() => undefined);
    process.exit(0);
  };
  process.on("disconnect", () => void stop());
  process.on("message", (message: "stop" | "collect" | { start?: SyncServerOptions }) => {
    if (message === "stop") return void stop();
    if (message === "collect") {
      if (server) void server.collect().then((collected) => process.send!({ collected }));
      return;
    }
    if (typeof message !== "object" || !message.start) return;
    startSyncServer(message.start).then(
      (started) => {
        server = started;
        process.send!({ port: started.port });
      },
      (error: NodeJS.ErrnoException) => {
        process.send!({ error: error.message, code: error.code }, () => process.exit(1));
      },
    );
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url) && process.send) void serve();

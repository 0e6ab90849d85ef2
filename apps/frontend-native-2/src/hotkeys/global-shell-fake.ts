import { vi } from "vitest";

type Handler = (event: { event: string; id: number; payload: unknown }) => void;
type Answer = (args: Record<string, unknown>) => unknown;

/**
 * A stand-in for the shell's injected command bridge: records every command,
 * answers from `answers` (a missing command rejects as the shell does) and lets
 * a test deliver shell events to the page's listeners.
 */
export function installFakeShell(answers: Record<string, Answer> = {}) {
  const calls: { cmd: string; args: Record<string, unknown> }[] = [];
  const listeners = new Map<string, Set<Handler>>();
  let nextId = 1;
  vi.stubGlobal("__SUNDEW_INTERNALS__", {
    invoke: async (cmd: string, args: Record<string, unknown> = {}) => {
      calls.push({ cmd, args });
      const answer = answers[cmd];
      if (!answer) throw `command ${cmd} not found`;
      return answer(args);
    },
    emit: async () => {},
    listen: async (event: string, handler: Handler) => {
      const set = listeners.get(event) ?? new Set<Handler>();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
  });
  return {
    calls,
    commands: () => calls.map((call) => call.cmd),
    listenerCount: (event: string) => listeners.get(event)?.size ?? 0,
    deliver: (event: string, payload: unknown) => {
      for (const handler of listeners.get(event) ?? []) handler({ event, id: nextId++, payload });
    },
  };
}

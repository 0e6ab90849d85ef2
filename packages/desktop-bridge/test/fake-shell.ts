import type { EventHandler, SundewInternals } from "../src/internals";

/** A stand-in for the injected bridge that records calls and answers from a table. */
export function installFakeShell(answers: Record<string, (args: unknown) => unknown> = {}) {
  const calls: { cmd: string; args: unknown }[] = [];
  const listeners = new Map<string, EventHandler<unknown>[]>();
  const internals: SundewInternals = {
    invoke: async (cmd, args) => {
      calls.push({ cmd, args });
      const answer = answers[cmd];
      if (!answer) throw `Command ${cmd} not found`;
      return answer(args);
    },
    listen: async <T>(event: string, handler: EventHandler<T>) => {
      const list = listeners.get(event) ?? [];
      list.push(handler as EventHandler<unknown>);
      listeners.set(event, list);
      return () => listeners.set(event, (listeners.get(event) ?? []).filter((h) => h !== handler));
    },
    emit: async () => undefined,
  };
  const g = globalThis as Record<string, unknown>;
  g.__SUNDEW_INTERNALS__ = internals;
  g.__SUNDEW__ = {};
  g.__SUNDEW_OS__ = { type: "linux", platform: "linux" };
  return {
    calls,
    deliver: (event: string, payload: unknown) => (listeners.get(event) ?? []).forEach((h) => h({ event, id: 0, payload })),
    uninstall: () => {
      delete g.__SUNDEW_INTERNALS__;
      delete g.__SUNDEW__;
      delete g.__SUNDEW_OS__;
    },
  };
}

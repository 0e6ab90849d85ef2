export { invoke, invokePlugin, isDesktop, internals } from "./internals";
export type { ShellEvent, EventHandler, UnlistenFn, SundewInternals, SundewOs } from "./internals";
export { listen, emit, emitTo, onFocusChanged, ShellEvents } from "./events";
export { osType } from "./os";
export * from "./commands";

/** An event as the shell delivers it to a listener. */
export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventHandler<T> = (event: ShellEvent<T>) => void;
export type UnlistenFn = () => void;

/** The command bridge object the shell injects before the page's scripts. */
export interface SundewInternals {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn>;
  emit(event: string, payload?: unknown): Promise<void>;
}

/** The operating-system object, read synchronously. */
export interface SundewOs {
  type: "linux" | "windows" | "macos" | "ios" | "android";
  platform?: string;
  family?: string;
  arch?: string;
  version?: string;
  eol?: string;
  exeExtension?: string;
}

type ShellGlobals = {
  __SUNDEW_INTERNALS__?: SundewInternals;
  __SUNDEW__?: object;
  __SUNDEW_OS__?: SundewOs;
};

const globals = () => globalThis as ShellGlobals;

/** Whether the page runs inside the desktop program (the global script API object exists). */
export function isDesktop(): boolean {
  return globals().__SUNDEW__ !== undefined;
}

/** The injected bridge, or undefined in an ordinary browser. */
export function internals(): SundewInternals | undefined {
  return globals().__SUNDEW_INTERNALS__;
}

/** The injected operating-system object, or undefined outside the shell. */
export function osObject(): SundewOs | undefined {
  return globals().__SUNDEW_OS__;
}

/** Calls a shell command; rejects with the shell's error text. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = internals();
  if (!bridge) return Promise.reject(new Error("The shell's command bridge is missing"));
  return bridge.invoke(cmd, args) as Promise<T>;
}

/** Calls a command of a plug-in namespace: "plugin:" + namespace + "|" + command. */
export function invokePlugin<T = unknown>(namespace: string, command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(`plugin:${namespace}|${command}`, args);
}

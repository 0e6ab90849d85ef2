import { internals, invokePlugin, type EventHandler, type UnlistenFn } from "./internals";

/** Events the shell itself sends to the page. */
export const ShellEvents = {
  /** The window gained the input focus (payload null). */
  focus: "sundew://focus",
  /** The window lost the input focus (payload null). */
  blur: "sundew://blur",
  /** The window's size changed (payload {width, height}). */
  resize: "sundew://resize",
  /** An OS-wide shortcut was pressed or released (payload {shortcut, state}). */
  globalShortcut: "sundew://global-shortcut",
  /** A tray icon event (payload {id, type, button, buttonState, position, rect}). */
  tray: "sundew://tray",
} as const;

/** Subscribes to an event; resolves to the function that ends the subscription. */
export function listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const bridge = internals();
  if (!bridge) return Promise.reject(new Error("The shell's command bridge is missing"));
  return bridge.listen<T>(event, handler);
}

/** Sends an event to every listener of every window (the page's own included). */
export function emit(event: string, payload?: unknown): Promise<void> {
  return invokePlugin("event", "emit", { event, payload });
}

/** Sends an event to the listeners of one window. */
export function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  return invokePlugin("event", "emit_to", { target: { kind: "Window", label }, event, payload });
}

/** Calls handler with true on focus and false on blur; resolves to the unsubscribe function. */
export async function onFocusChanged(handler: (focused: boolean) => void): Promise<UnlistenFn> {
  const offFocus = await listen(ShellEvents.focus, () => handler(true));
  const offBlur = await listen(ShellEvents.blur, () => handler(false));
  return () => {
    offFocus();
    offBlur();
  };
}

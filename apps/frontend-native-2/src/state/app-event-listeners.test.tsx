import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { AppEventListeners, setupToplevelListeners, type ToplevelWindow } from "@/state/app-event-listeners";
import { useCoreAppState } from "@/state/core-app-state";

/** A window whose focus changes the test drives; counts live subscriptions. */
function fakeWindow(label: string) {
  const handlers = new Set<(focused: boolean) => void>();
  const target: ToplevelWindow = {
    label,
    onFocusChanged: async (handler) => {
      handlers.add(handler);
      return () => handlers.delete(handler);
    },
  };
  return { target, handlers, focus: (focused: boolean) => handlers.forEach((h) => h(focused)) };
}

afterEach(() => {
  cleanup();
  useCoreAppState.setState({ isInFocus: true });
});

describe("focus tracking", () => {
  it("follows blur and focus of the window main", async () => {
    const win = fakeWindow("main");
    const unlisten = await setupToplevelListeners(win.target);
    win.focus(false);
    expect(useCoreAppState.getState().isInFocus).toBe(false);
    win.focus(true);
    expect(useCoreAppState.getState().isInFocus).toBe(true);
    unlisten();
    expect(win.handlers.size).toBe(0);
  });

  it("registers nothing in another window, where the flag stays true", async () => {
    const win = fakeWindow("settings");
    await setupToplevelListeners(win.target);
    expect(win.handlers.size).toBe(0);
    expect(useCoreAppState.getState().isInFocus).toBe(true);
  });

  it("ends its subscriptions when unmounted", async () => {
    const win = fakeWindow("main");
    const { unmount } = render(<AppEventListeners target={win.target} />);
    await Promise.resolve();
    expect(win.handlers.size).toBe(1);
    unmount();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(win.handlers.size).toBe(0);
  });
});

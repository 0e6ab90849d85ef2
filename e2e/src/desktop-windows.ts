// The window "main" as the window manager sees it: hidden, shown with the focus, on top of the stack, and a
// window of another program that covers it.
import assert from "node:assert/strict";
import type { RunningApp } from "./app.ts";
import { waitFor } from "./wait.ts";

/** The window on top of the stack, as the window manager reports it. */
export async function topWindow(app: RunningApp): Promise<number | undefined> {
  const out = await app.x11.tool("xprop", ["-root", "_NET_CLIENT_LIST_STACKING"]);
  const ids = out.split("#")[1]?.split(",").map((id) => Number.parseInt(id.trim(), 16)) ?? [];
  return ids.at(-1);
}

export async function shownWithFocus(app: RunningApp, window: number): Promise<void> {
  await waitFor("the window to show", () => app.x11.isViewable(window));
  await waitFor("the window to have the focus", async () => (await app.x11.activeWindow()) === window);
}

export async function hidden(app: RunningApp, window: number): Promise<void> {
  await waitFor("the window to be hidden", async () => !(await app.x11.isViewable(window)));
  assert.equal(app.running, true, `process ${app.pid} is still running`);
}

/**
 * Opens a screen-sized window of another program on top, with the focus, runs `body`, and closes it again.
 * The program's window stays shown behind it.
 */
export async function whileCovered(app: RunningApp, body: () => Promise<void>): Promise<void> {
  const cover = app.run.start("cover", "xmessage", ["-geometry", "1280x1024+0+0", "covering window"]);
  try {
    const coverWindow = await waitFor("the covering window", async () => (await app.x11.windowsTitled("xmessage"))[0]);
    await app.x11.activate(coverWindow);
    assert.equal(await topWindow(app), coverWindow);
    await body();
  } finally {
    await cover.stop();
  }
}

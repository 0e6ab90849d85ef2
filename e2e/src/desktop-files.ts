// Files dragged out of another program: a small window of our own (build/shell/tests/drag_source) offers them
// as a file manager does, and the real pointer, moved with xdotool, carries them over X11 drag and drop.
import fs from "node:fs";
import path from "node:path";
import type { RunningApp } from "./app.ts";
import { repoRoot } from "./config.ts";
import type { ManagedProcess } from "./processes.ts";
import { waitFor } from "./wait.ts";

export const dragSourceBinary = process.env.SUNDEW_E2E_DRAG_SOURCE ?? path.join(repoRoot, "build/shell/tests/drag_source");

export interface DragSource {
  process: ManagedProcess;
  window: number;
  /** What the source reported so far, one event a line ("begin", "data …", "end dropped"). */
  events(): string[];
}

/** Opens the drag source's window in the screen's top left corner, offering `files`. */
export async function startDragSource(app: RunningApp, files: string[]): Promise<DragSource> {
  const title = `drag-source-${Date.now()}`;
  const log = app.run.logFile(title);
  const child = app.run.start(title, dragSourceBinary, [title, "10", "10", ...files], { logFile: log });
  const events = () => (fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter((l) => l !== "") : []);
  const window = await waitFor(`the drag source's window (${dragSourceBinary})`, async () => (await app.x11.windowsTitled(title))[0], { timeoutMs: 10_000 });
  await waitFor("the drag source to be ready", () => events().includes("ready"));
  return { process: child, window, events };
}

/**
 * Presses the pointer on the source's window, moves it in small steps to `to` (screen coordinates), pausing
 * so that the drop target can answer each position, and lets go there. Resolves once the source reports
 * that this drag ended, with how ("end dropped" or "end failed:…").
 */
export async function dragFiles(app: RunningApp, source: DragSource, to: { x: number; y: number }): Promise<string> {
  const g = await app.x11.geometry(source.window);
  const from = { x: g.x + Math.round(g.width / 2), y: g.y + Math.round(g.height / 2) };
  const pause = () => new Promise((r) => setTimeout(r, 60));
  const earlier = source.events().length;
  await app.x11.xdotool("mousemove", "--sync", String(from.x), String(from.y));
  await app.x11.xdotool("mousedown", "1");
  try {
    const steps = 25;
    for (let step = 1; step <= steps; step++) {
      const x = Math.round(from.x + ((to.x - from.x) * step) / steps);
      const y = Math.round(from.y + ((to.y - from.y) * step) / steps);
      await app.x11.xdotool("mousemove", String(x), String(y));
      await pause();
    }
    // A few more positions over the target, as a hand that settles before letting go.
    for (let i = 0; i < 5; i++) {
      await app.x11.xdotool("mousemove", String(to.x + (i % 2)), String(to.y));
      await pause();
    }
  } finally {
    await app.x11.xdotool("mouseup", "1");
  }
  return waitFor("the drag to end", () => source.events().slice(earlier).find((e) => e.startsWith("end ")), { timeoutMs: 10_000 });
}

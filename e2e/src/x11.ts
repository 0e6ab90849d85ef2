// What a person sees and does on the X display: windows, their geometry, title and frame; keys; screenshots.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

export interface Geometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Frame the window manager draws around a window: left, right, top, bottom, in pixels. */
export interface FrameExtents {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** Motif window-manager hints as a client sets them (decorations is a bit set; 0 = none). */
export interface MotifHints {
  flags: number;
  functions: number;
  decorations: number;
}

const MWM_HINTS_DECORATIONS = 1 << 1;

/** X11 tools bound to one display. */
export class X11 {
  constructor(
    readonly display: string,
    private readonly env: NodeJS.ProcessEnv,
  ) {}

  /** Runs an X client tool on this display and returns its standard output. */
  async tool(command: string, args: readonly string[], timeoutMs = 10_000): Promise<string> {
    const { stdout } = await run(command, args, {
      env: { ...this.env, DISPLAY: this.display },
      timeout: timeoutMs,
      maxBuffer: 16 * 1024 * 1024,
    });
    return stdout;
  }

  xdotool(...args: string[]): Promise<string> {
    return this.tool("xdotool", args);
  }

  /** Top-level windows whose title is exactly `title`; only mapped (viewable) ones unless asked otherwise. */
  async windowsTitled(title: string, { includeHidden = false } = {}): Promise<number[]> {
    const args = ["search", ...(includeHidden ? [] : ["--onlyvisible"]), "--name", `^${escapeRegex(title)}$`];
    try {
      const out = await this.xdotool(...args);
      return parseIds(out);
    } catch (error) {
      // xdotool search exits 1 when nothing matches.
      if ((error as { code?: number }).code === 1) return [];
      throw error;
    }
  }

  async title(window: number): Promise<string> {
    const out = await this.tool("xprop", ["-id", String(window), "-notype", "_NET_WM_NAME"]);
    const match = /_NET_WM_NAME = "(.*)"/.exec(out);
    if (!match) throw new Error(`window ${window} has no _NET_WM_NAME: ${out.trim()}`);
    return JSON.parse(`"${match[1]}"`) as string;
  }

  /** Position on the screen and inner size of a window, as xwininfo reports them. */
  async geometry(window: number): Promise<Geometry> {
    const out = await this.tool("xwininfo", ["-id", String(window)]);
    const field = (label: string) => {
      const match = new RegExp(`${label}:\\s+(-?\\d+)`).exec(out);
      if (!match) throw new Error(`xwininfo gave no "${label}" for window ${window}`);
      return Number(match[1]);
    };
    return {
      x: field("Absolute upper-left X"),
      y: field("Absolute upper-left Y"),
      width: field("Width"),
      height: field("Height"),
    };
  }

  async isViewable(window: number): Promise<boolean> {
    const out = await this.tool("xwininfo", ["-id", String(window)]);
    return /Map State:\s+IsViewable/.test(out);
  }

  /** The frame the window manager put around the window (all zero for an undecorated one). */
  async frameExtents(window: number): Promise<FrameExtents | undefined> {
    const values = await this.cardinals(window, "_NET_FRAME_EXTENTS");
    if (!values) return undefined;
    const [left, right, top, bottom] = values;
    return { left, right, top, bottom };
  }

  async motifHints(window: number): Promise<MotifHints | undefined> {
    const values = await this.cardinals(window, "_MOTIF_WM_HINTS");
    if (!values) return undefined;
    const [flags, functions, decorations] = values;
    return { flags, functions, decorations };
  }

  /** True when the client asked for no decorations through the Motif hints. */
  static asksForNoDecorations(hints: MotifHints | undefined): boolean {
    return hints !== undefined && (hints.flags & MWM_HINTS_DECORATIONS) !== 0 && hints.decorations === 0;
  }

  async pidOf(window: number): Promise<number> {
    return Number((await this.xdotool("getwindowpid", String(window))).trim());
  }

  async activeWindow(): Promise<number | undefined> {
    try {
      return Number((await this.xdotool("getactivewindow")).trim());
    } catch {
      return undefined;
    }
  }

  async screenSize(): Promise<{ width: number; height: number }> {
    const [width, height] = (await this.xdotool("getdisplaygeometry")).trim().split(/\s+/).map(Number);
    return { width, height };
  }

  /** Gives the window the input focus through the window manager and waits until it has it. */
  async activate(window: number): Promise<void> {
    await this.xdotool("windowactivate", "--sync", String(window));
  }

  /** Presses a key chord as a person would (through XTEST, so the window manager sees it too). */
  async press(chord: string): Promise<void> {
    await this.xdotool("key", "--clearmodifiers", chord);
  }

  /** Writes a PNG of the whole screen. */
  async screenshot(file: string): Promise<void> {
    await this.tool("import", ["-silent", "-window", "root", file], 20_000);
  }

  /** Writes a PNG of what one window shows on the screen. */
  async captureWindow(window: number, file: string): Promise<void> {
    await this.tool("import", ["-silent", "-window", String(window), file], 20_000);
  }

  private async cardinals(window: number, property: string): Promise<number[] | undefined> {
    const out = await this.tool("xprop", ["-id", String(window), "-notype", property]);
    // xprop prints CARDINALs in decimal and some hint types in hex ("0x2, 0x0, ...").
    const match = new RegExp(`${property} = ((?:0x[0-9a-f]+|\\d+)(?:, (?:0x[0-9a-f]+|\\d+))*)`).exec(out);
    if (!match) return undefined;
    return match[1].split(",").map((v) => Number(v.trim()));
  }
}

/**
 * How different two pictures of the same size are: ImageMagick's normalised root-mean-square error,
 * 0 for identical pictures and 1 for opposite ones.
 */
export async function pictureDifference(a: string, b: string): Promise<number> {
  try {
    const { stderr } = await run("compare", ["-metric", "RMSE", a, b, "null:"], { timeout: 20_000 });
    return parseRmse(stderr);
  } catch (error) {
    // compare exits 1 when the pictures differ, with the metric still on standard error.
    const { code, stderr } = error as { code?: number; stderr?: string };
    if (code === 1 && stderr) return parseRmse(stderr);
    throw error;
  }
}

function parseRmse(text: string): number {
  const match = /\(([\d.e+-]+)\)/.exec(text);
  if (!match) throw new Error(`compare printed no metric: ${text.trim()}`);
  return Number(match[1]);
}

function parseIds(out: string): number[] {
  return out
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "")
    .map(Number);
}

function escapeRegex(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** The window manager's state atoms of a window (_NET_WM_STATE), e.g. "_NET_WM_STATE_HIDDEN"; none when unset. */
export async function windowStates(x11: X11, window: number): Promise<string[]> {
  const out = await x11.tool("xprop", ["-id", String(window), "-notype", "_NET_WM_STATE"]);
  const match = /_NET_WM_STATE = (.*)/.exec(out);
  return match ? match[1].split(",").map((atom) => atom.trim()) : [];
}

/**
 * Presses the left button at a point of the screen, moves the pointer in steps to another, and lets go.
 * `afterPress` runs while the button is down, before the pointer moves (e.g. to wait until the press arrived).
 */
export async function pointerDrag(
  x11: X11,
  from: { x: number; y: number },
  to: { x: number; y: number },
  { steps = 10, afterPress }: { steps?: number; afterPress?: () => Promise<void> } = {},
): Promise<void> {
  await x11.xdotool("mousemove", "--sync", String(from.x), String(from.y));
  await x11.xdotool("mousedown", "1");
  try {
    await afterPress?.();
    for (let step = 1; step <= steps; step++) {
      const x = Math.round(from.x + ((to.x - from.x) * step) / steps);
      const y = Math.round(from.y + ((to.y - from.y) * step) / steps);
      await x11.xdotool("mousemove", "--sync", String(x), String(y));
    }
  } finally {
    await x11.xdotool("mouseup", "1");
  }
}

// A private desktop for a run: Xvfb on a display number it picks itself, openbox, and a D-Bus session bus.
import { screen } from "./config.ts";
import { firstLine } from "./processes.ts";
import type { Run } from "./run.ts";
import { waitFor } from "./wait.ts";
import { X11 } from "./x11.ts";

/**
 * Starts Xvfb (-displayfd lets the server take a free display number itself, so parallel suites never race
 * for one), then openbox so focus and window management are real, then a session bus. Adds DISPLAY and
 * DBUS_SESSION_BUS_ADDRESS to the run's environment and returns the display's tools.
 */
export async function startDesktop(run: Run): Promise<X11> {
  const xvfb = run.start(
    "xvfb",
    "Xvfb",
    ["-displayfd", "3", "-screen", "0", `${screen.width}x${screen.height}x24`, "-nolisten", "tcp", "-noreset"],
    { extraPipes: 1 },
  );
  const number = await Promise.race([
    firstLine(xvfb.pipes[0], "Xvfb to report its display number", 15_000),
    xvfb.exited.then((status) => {
      throw new Error(`Xvfb ended before it was ready (${JSON.stringify(status)}); see ${run.logFile("xvfb")}`);
    }),
  ]);
  const display = `:${number}`;
  run.env.DISPLAY = display;
  const x11 = new X11(display, run.env);

  const wm = run.start("openbox", "openbox", ["--sm-disable"]);
  // openbox announces itself on the root window once it manages the screen.
  await waitFor(
    "openbox to manage the screen",
    async () => {
      if (!wm.running) throw new Error(`openbox ended; see ${run.logFile("openbox")}`);
      return /_NET_SUPPORTING_WM_CHECK\(WINDOW\): window id # 0x/.test(
        await x11.tool("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"]),
      );
    },
    { timeoutMs: 15_000 },
  );

  const bus = run.start("dbus", "dbus-daemon", ["--session", "--nofork", "--nosyslog", "--print-address=3"], {
    extraPipes: 1,
  });
  run.env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus.pipes[0], "dbus-daemon to print its address", 15_000);
  return x11;
}

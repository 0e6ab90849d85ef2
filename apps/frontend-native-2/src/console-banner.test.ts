import { describe, expect, it, vi } from "vitest";
import { consoleBannerArgs, printConsoleBanner } from "@/console-banner";

describe("console banner", () => {
  it("is one message of four styled segments with the version", () => {
    const log = vi.spyOn(console, "log").mockImplementation(() => {});
    printConsoleBanner();
    expect(log).toHaveBeenCalledTimes(1);
    const [text, ...styles] = log.mock.calls[0] as string[];
    log.mockRestore();

    const segments = text.split("%c").slice(1);
    expect(segments).toHaveLength(4);
    expect(styles).toEqual([
      "color: #8b00c7; font-family: monospace;",
      "color: #6b7280; font-weight: bold;",
      "color: #10b981; font-weight: bold;",
      "color: #6b7280; font-style: italic;",
    ]);
    const art = segments[0];
    expect(art.startsWith("\n")).toBe(true);
    expect(art.endsWith("\n\n\n")).toBe(true);
    expect(art.slice(1, -3).split("\n")).toHaveLength(8);
    expect(segments.slice(1)).toEqual([
      "Running Version: ",
      "0.4.78",
      "\nYou can use this version number when reporting issues.",
    ]);
  });

  it("shows the version it is given", () => {
    expect(consoleBannerArgs("1.2.3")[0]).toContain("%c1.2.3%c");
  });
});

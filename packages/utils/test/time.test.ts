import { describe, expect, it } from "vitest";
import { apiResponseSchema, formatRelativeTime, roundToHours } from "../src/index.ts";
import { z } from "zod";

const NOW = new Date("2026-12-14T12:00:00Z").getTime();
const ago = (seconds: number) => new Date(NOW - seconds * 1000);

describe("formatRelativeTime", () => {
  it.each([
    ["a future date", -3600, "now"],
    ["0 s", 0, "now"],
    ["59 s", 59, "now"],
    ["60 s", 60, "1m"],
    ["3,599 s", 3599, "59m"],
    ["1 h", 3600, "1h"],
    ["23 h 59 m", 86_399, "23h"],
    ["1 day", 86_400, "1d"],
    ["6 days 23 hours", 6 * 86_400 + 23 * 3600, "6d"],
  ])("%s ago gives %j", (_name, seconds, text) => {
    expect(formatRelativeTime(ago(seconds), NOW)).toBe(text);
  });

  it("gives the locale date from exactly 7 days on", () => {
    const date = ago(7 * 86_400);
    expect(formatRelativeTime(date, NOW)).toBe(date.toLocaleDateString());
    expect(formatRelativeTime(date, NOW)).not.toMatch(/^\d+[mhd]$/);
  });

  it("uses the current time when none is given", () => {
    expect(formatRelativeTime(new Date(Date.now() - 5 * 60_000))).toBe("5m");
  });
});

describe("roundToHours", () => {
  it.each([
    [7_199_999, 3_600_000],
    [7_200_000, 7_200_000],
    [0, 0],
    [3_599_999, 0],
  ])("%i gives %i", (ms, rounded) => {
    expect(roundToHours(ms)).toBe(rounded);
  });
});

describe("apiResponseSchema", () => {
  const schema = apiResponseSchema(z.object({ description: z.string() }));

  it.each([
    ["data without error", { data: { description: "d" }, error: null }, true],
    ["an error without data", { data: null, error: { message: "m" } }, true],
    ["both null", { data: null, error: null }, false],
    ["data and an error", { data: { description: "d" }, error: { message: "m" } }, false],
    ["an error without a message", { data: null, error: {} }, false],
  ])("%s: accepted=%s", (_name, value, accepted) => {
    expect(schema.safeParse(value).success).toBe(accepted);
  });

  it("drops keys outside the schema", () => {
    const parsed = schema.parse({ data: { description: "d", extra: 1 }, error: null, more: 2 });
    expect(parsed).toEqual({ data: { description: "d" }, error: null });
  });
});

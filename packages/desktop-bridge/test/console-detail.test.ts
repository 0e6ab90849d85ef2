// The automation runs' console script: object arguments of console.error and console.warn are
// written out as JSON, cycles marked, shared objects written in full.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";

const script = readFileSync(resolve(__dirname, "../../../apps/frontend-native-2/shell/src/context/scripts/console_detail.js"), "utf8");

const logged: { level: string; args: unknown[] }[] = [];
const saved = { error: console.error, warn: console.warn };

beforeAll(() => {
  console.error = (...args: unknown[]) => void logged.push({ level: "error", args });
  console.warn = (...args: unknown[]) => void logged.push({ level: "warn", args });
  new Function(script)();
  return () => Object.assign(console, saved);
});

/** What one console call hands on to the console underneath. */
function written(level: "error" | "warn", ...args: unknown[]): unknown[] {
  logged.length = 0;
  console[level](...args);
  expect(logged).toHaveLength(1);
  expect(logged[0].level).toBe(level);
  return logged[0].args;
}

describe("console detail", () => {
  it("writes objects as JSON and leaves other arguments as they are", () => {
    expect(written("warn", "note", { count: 1, list: [1, "a"] }, 7, null)).toEqual(["note", '{"count":1,"list":[1,"a"]}', 7, null]);
  });

  it("writes an error with its name, message, stack, cause and own fields", () => {
    const cause = new RangeError("inner");
    const error = Object.assign(new Error("outer", { cause }), { code: "E_FAIL" });
    const [text] = written("error", error) as [string];
    const parsed = JSON.parse(text);
    expect(parsed).toMatchObject({ name: "Error", message: "outer", code: "E_FAIL", cause: { name: "RangeError", message: "inner" } });
    expect(parsed.stack).toContain("outer");
    expect(parsed.cause.stack).toContain("inner");
  });

  it.each([
    ["an object shared by two fields", () => { const shared = { id: 1 }; return { a: shared, b: shared }; }, '{"a":{"id":1},"b":{"id":1}}'],
    ["an object shared in a list", () => { const shared = { id: 2 }; return [shared, [shared]]; }, '[{"id":2},[{"id":2}]]'],
    ["a cycle", () => { const node: Record<string, unknown> = { id: 3 }; node.self = node; return node; }, '{"id":3,"self":"[circular]"}'],
    ["a cycle through an error's cause", () => { const error = new Error("loop"); (error as { cause?: unknown }).cause = { error }; return { error }; }, '"cause":{"error":"[circular]"}'],
    ["a big integer", () => ({ size: 12n }), '{"size":"12"}'],
  ])("%s", (_name, make, expected) => {
    const [text] = written("error", make()) as [string];
    expect(text).toContain(expected);
  });

  it("cuts a long text and falls back to the plain form for what JSON cannot write", () => {
    const [long] = written("error", { text: "x".repeat(5000) }) as [string];
    expect(long).toHaveLength(4003);
    expect(long.endsWith("...")).toBe(true);
    const hostile = { toJSON() { throw new Error("no"); }, toString: () => "hostile" };
    expect(written("warn", hostile)).toEqual(["hostile"]);
  });
});

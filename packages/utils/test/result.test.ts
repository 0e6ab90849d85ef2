import { describe, expect, it } from "vitest";
import {
  RetryableError,
  logError,
  resultError,
  resultOk,
  toError,
  toRetryableError,
  tryCatch,
  tryCatchAsync,
} from "../src/index.ts";
import { captureLogs, messageOf } from "./capture-logs.ts";

describe("toError", () => {
  it("keeps an error object itself", () => {
    const e = new TypeError("boom");
    expect(toError(e)).toBe(e);
  });

  it.each([
    ["a text", "x", "x"],
    ["an object", { a: 1 }, '{"a":1}'],
    ["a number", 42, "42"],
    ["null", null, "null"],
    ["undefined", undefined, ""],
  ])("turns %s into an error with its message", (_name, value, message) => {
    const e = toError(value);
    expect(e).toBeInstanceOf(Error);
    expect(e.message).toBe(message);
  });

  it.each([
    ["a cyclic object", (() => { const o: Record<string, unknown> = {}; o.self = o; return o; })()],
    ["a big integer", 10n],
    ["a function", () => 1],
  ])("still returns an error for %s, which has no JSON text", (_name, value) => {
    expect(toError(value)).toBeInstanceOf(Error);
    expect(toRetryableError(value)).toBeInstanceOf(RetryableError);
  });
});

describe("toRetryableError", () => {
  it("keeps a RetryableError itself", () => {
    const e = new RetryableError("again");
    expect(toRetryableError(e)).toBe(e);
  });

  it.each([
    ["another error, keeping only its message", new TypeError("bad"), "bad"],
    ["a text", "later", "later"],
    ["an object", { code: 7 }, '{"code":7}'],
  ])("converts %s", (_name, value, message) => {
    const e = toRetryableError(value);
    expect(e).toBeInstanceOf(RetryableError);
    expect(e.name).toBe("RetryableError");
    expect(e.message).toBe(message);
    expect(e).not.toBe(value);
  });
});

describe("result pairs", () => {
  it("resultOk holds a value, even a null one", () => {
    expect(resultOk(5)).toEqual({ result: 5, error: null });
    expect(resultOk(null)).toEqual({ result: null, error: null });
  });

  it("resultError wraps anything as an error", () => {
    const r = resultError("nope");
    expect(r.result).toBeNull();
    expect(r.error).toBeInstanceOf(Error);
    expect(r.error?.message).toBe("nope");
  });

  it("tryCatch returns the value or what was thrown", () => {
    expect(tryCatch(() => 3)).toEqual({ result: 3, error: null });
    const failed = tryCatch(() => {
      throw new RangeError("out");
    });
    expect(failed.error).toBeInstanceOf(RangeError);
  });

  it.each([
    ["a resolving callback", () => () => Promise.resolve(1), { result: 1 }],
    ["a resolving promise", () => Promise.resolve(2), { result: 2 }],
    ["a rejecting promise", () => Promise.reject(new Error("rej")), { error: "rej" }],
    [
      "a callback that throws before returning a promise",
      () => () => {
        throw new Error("sync");
      },
      { error: "sync" },
    ],
  ])("tryCatchAsync with %s settles to a Result", async (_name, makeWork, expected) => {
    const r = await tryCatchAsync(makeWork() as () => Promise<number>);
    if ("result" in expected) expect(r).toEqual({ result: expected.result, error: null });
    else expect(r.error?.message).toBe(expected.error);
  });
});

describe("logError", () => {
  const records = captureLogs();

  it("logs the message at error level with the error as a property", () => {
    const e = new Error("cause");
    logError("Failed to save")(e);
    expect(records).toHaveLength(1);
    expect(records[0].level).toBe("error");
    expect(records[0].category).toEqual(["sundew", "utils"]);
    expect(messageOf(records[0])).toBe("Failed to save");
    expect(records[0].properties).toMatchObject({ error: e, package: "@sundew/utils@0.4.77" });
  });
});

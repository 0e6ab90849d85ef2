import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  RetryableError,
  resultError,
  resultOk,
  retryAsync,
  toRetryableError,
  tryCatchAsync,
  type Result,
} from "../src/index.ts";
import { captureLogs, messageOf } from "./capture-logs.ts";

const records = captureLogs();

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

/** An op that returns the given results in turn (the last one repeats). */
function scripted(results: Result<string>[]) {
  let i = 0;
  return vi.fn(async () => results[Math.min(i++, results.length - 1)]);
}

const retryable = resultError(new RetryableError("not yet"));
const plain = resultError(new Error("broken"));

describe("retryAsync", () => {
  it.each([
    { name: "success at once", results: [resultOk("v")], retries: 3, calls: 1, warnings: [] as number[] },
    { name: "retries 0 with a retryable failure", results: [retryable], retries: 0, calls: 1, warnings: [] },
    { name: "a plain error stops after one warning", results: [plain], retries: 3, calls: 1, warnings: [3] },
    { name: "retryable every time, defaults", results: [retryable], retries: undefined, calls: 4, warnings: [3, 2, 1] },
    { name: "retryable then success", results: [retryable, retryable, resultOk("v")], retries: 3, calls: 3, warnings: [3, 2] },
    { name: "retryable then plain error", results: [retryable, plain], retries: 5, calls: 2, warnings: [5, 4] },
  ])("$name: calls op $calls times", async ({ results, retries, calls, warnings }) => {
    const op = scripted(results);
    const pending = retryAsync(op, retries);
    await vi.runAllTimersAsync();
    const outcome = await pending;

    expect(op).toHaveBeenCalledTimes(calls);
    expect(outcome).toBe(results[Math.min(calls - 1, results.length - 1)]);
    expect(records.map(messageOf)).toEqual(warnings.map(() => "Retrying operation"));
    expect(records.every((r) => r.level === "warning")).toBe(true);
    expect(records.map((r) => r.properties.retriesLeft)).toEqual(warnings);
    expect(records.map((r) => r.properties.delayMs)).toEqual(warnings.map(() => 50));
  });

  it("pauses delayMs between attempts, without back-off", async () => {
    const op = scripted([retryable]);
    const pending = retryAsync(op, 2, 100);
    await vi.advanceTimersByTimeAsync(0);
    expect(op).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(99);
    expect(op).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(op).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(100);
    expect(op).toHaveBeenCalledTimes(3);
    expect((await pending).error).toBeInstanceOf(RetryableError);
  });

  it("passes a rejection of op through", async () => {
    const op = vi.fn(() => Promise.reject(new Error("thrown")));
    await expect(retryAsync(op)).rejects.toThrow("thrown");
  });

  it("keeps a RetryableError thrown inside tryCatchAsync intact", async () => {
    let attempt = 0;
    const op = () =>
      tryCatchAsync(async () => {
        attempt += 1;
        if (attempt < 3) throw toRetryableError("workspace not found");
        return "loaded";
      });
    const pending = retryAsync(op, 20, 50);
    await vi.runAllTimersAsync();
    expect(await pending).toEqual({ result: "loaded", error: null });
    expect(attempt).toBe(3);
  });
});

import { logger } from "./logger.ts";

/** Outcome of a fallible helper: callers branch on `error`, never on `result`. */
export type Result<T, E extends Error = Error> =
  | { result: T; error: null }
  | { result: null; error: E };

/** The failure kind that asks `retryAsync` for another attempt. */
export class RetryableError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "RetryableError";
  }
}

export function resultOk<T>(value: T): Result<T, never> {
  return { result: value, error: null };
}

export function resultError(reason: unknown): Result<never> {
  return { result: null, error: toError(reason) };
}

export function tryCatch<T>(fn: () => T): Result<T> {
  try {
    return resultOk(fn());
  } catch (e) {
    return resultError(e);
  }
}

export async function tryCatchAsync<T>(
  work: (() => PromiseLike<T> | T) | PromiseLike<T>,
): Promise<Result<T>> {
  try {
    const value = await (typeof work === "function" ? work() : work);
    return resultOk(value);
  } catch (e) {
    return resultError(e);
  }
}

/** Message text for a thrown value that is neither an error nor a text. */
function describeValue(value: unknown): string {
  if (value === undefined) return "";
  try {
    const json = JSON.stringify(value);
    // Functions and symbols have no JSON text.
    return json ?? String(value);
  } catch {
    // Cyclic structures and big integers.
    try {
      return String(value);
    } catch {
      return "Unserializable value";
    }
  }
}

export function toError(value: unknown): Error {
  if (value instanceof Error) return value;
  if (typeof value === "string") return new Error(value);
  return new Error(describeValue(value));
}

export function toRetryableError(value: unknown): RetryableError {
  if (value instanceof RetryableError) return value;
  if (value instanceof Error) return new RetryableError(value.message);
  if (typeof value === "string") return new RetryableError(value);
  return new RetryableError(describeValue(value));
}

/** A rejection handler that logs `message` with the error at level "error". */
export function logError(message: string): (error: unknown) => void {
  return (error) => {
    logger().error(message, { error });
  };
}

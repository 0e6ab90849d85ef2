import { logger } from "./logger.ts";
import { RetryableError, type Result } from "./result.ts";

export function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * Calls `op` until it succeeds, fails with a non-retryable error, or the
 * retries are used up; returns the last result. A rejection of `op` passes
 * through unchanged.
 */
export async function retryAsync<T>(
  op: () => Promise<Result<T>>,
  retries = 3,
  delayMs = 50,
): Promise<Result<T>> {
  let outcome = await op();
  let retriesLeft = retries;
  while (outcome.error && retriesLeft > 0) {
    logger().warn("Retrying operation", { retriesLeft, delayMs });
    if (!(outcome.error instanceof RetryableError)) break;
    await delay(delayMs);
    retriesLeft -= 1;
    outcome = await op();
  }
  return outcome;
}

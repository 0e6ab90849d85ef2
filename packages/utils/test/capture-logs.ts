import type { LogRecord } from "@logtape/logtape";
import { afterEach, beforeEach } from "vitest";
import { startLogCapture, stopLogCapture } from "../src/testing.ts";

export { messageOf } from "../src/testing.ts";

/** Records every log record of the ["sundew"] categories during each test. */
export function captureLogs(): LogRecord[] {
  const records: LogRecord[] = [];
  beforeEach(() => startLogCapture(records));
  afterEach(() => stopLogCapture());
  return records;
}

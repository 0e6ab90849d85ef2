import type { LogRecord } from "@logtape/logtape";
import { messageOf, startLogCapture, stopLogCapture } from "@sundew/utils/testing";

/** Collects the records of the ["sundew"] loggers during each test. */
export function captureLogs(): LogRecord[] {
  const records: LogRecord[] = [];
  beforeEach(() => startLogCapture(records));
  afterEach(() => stopLogCapture());
  return records;
}

/** Level and fixed message of each record, for comparing with a list. */
export function levelsAndMessages(records: LogRecord[]): [string, string][] {
  return records.map((record) => [record.level, messageOf(record)]);
}

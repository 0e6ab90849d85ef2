import { configureSync, resetSync, type LogRecord } from "@logtape/logtape";
import { afterEach, beforeEach } from "vitest";

/** Records every log record of the ["sundew"] categories during each test. */
export function captureLogs(): LogRecord[] {
  const records: LogRecord[] = [];
  beforeEach(() => {
    records.length = 0;
    configureSync({
      reset: true,
      sinks: { memory: (record) => records.push(record) },
      loggers: [
        { category: ["sundew"], sinks: ["memory"], lowestLevel: "trace" },
        { category: ["logtape", "meta"], sinks: [], lowestLevel: "warning" },
      ],
    });
  });
  afterEach(() => resetSync());
  return records;
}

/** The fixed text of a record's message. */
export function messageOf(record: LogRecord): string {
  return record.message.filter((_, i) => i % 2 === 0).join("");
}

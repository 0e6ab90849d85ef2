import { configureSync, resetSync, type LogRecord } from "@logtape/logtape";

/**
 * Test helper: sends every record of the ["sundew", ...] categories into
 * `records` (emptied first), replacing any logging set-up. Undo with `stopLogCapture`.
 */
export function startLogCapture(records: LogRecord[]): LogRecord[] {
  records.length = 0;
  configureSync({
    reset: true,
    sinks: { memory: (record) => records.push(record) },
    loggers: [
      { category: ["sundew"], sinks: ["memory"], lowestLevel: "trace" },
      { category: ["logtape", "meta"], sinks: [], lowestLevel: "warning" },
    ],
  });
  return records;
}

export function stopLogCapture(): void {
  resetSync();
}

/** The fixed text of a record's message (placeholders left out). */
export function messageOf(record: LogRecord): string {
  return record.message.filter((_, i) => i % 2 === 0).join("");
}

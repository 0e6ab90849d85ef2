import { configureSync, resetSync, type LogRecord } from "@logtape/logtape";

/** Collects the records of the ["sundew"] loggers during each test. */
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

/** Level and fixed message of each record, for comparing with a list. */
export function levelsAndMessages(records: LogRecord[]): [string, string][] {
  return records.map((record) => [record.level, record.message.filter((_, i) => i % 2 === 0).join("")]);
}

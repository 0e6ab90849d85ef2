import { configureSync, resetSync, type LogRecord } from "@logtape/logtape";

/** Collects this package's log records from `beforeEach` to `afterEach`. */
export function recordPackageLogs(): LogRecord[] {
  const records: LogRecord[] = [];
  beforeEach(() => {
    records.length = 0;
    configureSync({
      reset: true,
      sinks: { collect: (record) => records.push(record) },
      loggers: [
        { category: ["sundew", "detect-programming-language"], sinks: ["collect"], lowestLevel: "trace" },
        { category: ["logtape", "meta"], sinks: [], lowestLevel: "warning" },
      ],
    });
  });
  afterEach(() => resetSync());
  return records;
}

/** The record's message with its placeholders left out. */
export function textOf(record: LogRecord): string {
  return record.message.filter((part): part is string => typeof part === "string").join("");
}

/** The metric records (properties-only messages carrying `sd_log_metric`). */
export function metricsOf(records: readonly LogRecord[]): LogRecord[] {
  return records.filter((record) => record.properties.sd_log_metric === true);
}

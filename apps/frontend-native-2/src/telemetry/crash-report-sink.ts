import type { LogLevel, LogRecord, Sink } from "@logtape/logtape";
import * as Sentry from "@sentry/react";

/** The crash-reporting calls the sink makes (the Sentry SDK by default). */
export interface CrashReporter {
  log(level: Sentry.Log["level"], text: string, attributes: Record<string, unknown>): void;
  captureException(error: unknown, extra: Record<string, unknown>): void;
  addBreadcrumb(breadcrumb: Sentry.Breadcrumb): void;
}

const sentryReporter: CrashReporter = {
  log: (level, text, attributes) => Sentry.logger[level](text, attributes),
  captureException: (error, extra) => Sentry.captureException(error, { extra }),
  addBreadcrumb: (breadcrumb) => Sentry.addBreadcrumb(breadcrumb),
};

/** JSON text of a message value; values without one (cycles, big integers) fall back to String. */
function valueText(value: unknown): string {
  try {
    return JSON.stringify(value) ?? String(value);
  } catch {
    return String(value);
  }
}

/** The record's message: fixed texts unchanged, values as JSON text. */
export function recordMessageText(record: LogRecord): string {
  return record.message.map((part, i) => (i % 2 === 0 ? String(part) : valueText(part))).join("");
}

const LOG_LEVELS: Record<LogLevel, Sentry.Log["level"]> = {
  trace: "trace",
  debug: "debug",
  info: "info",
  warning: "warn",
  error: "error",
  fatal: "fatal",
};

const BREADCRUMB_LEVELS: Record<LogLevel, Sentry.SeverityLevel> = {
  trace: "debug",
  debug: "debug",
  info: "info",
  warning: "warning",
  error: "error",
  fatal: "fatal",
};

/**
 * Every record becomes a crash-report log; "error" records carrying `error`
 * become exceptions, all others breadcrumbs.
 */
export function getCrashReportSink(reporter: CrashReporter = sentryReporter): Sink {
  return (record) => {
    const text = recordMessageText(record);
    const properties = record.properties;
    reporter.log(LOG_LEVELS[record.level], text, properties);
    if (record.level === "error" && "error" in properties) {
      const { error, ...rest } = properties;
      reporter.captureException(error, { message: text, ...rest });
      return;
    }
    reporter.addBreadcrumb({ message: text, data: properties, level: BREADCRUMB_LEVELS[record.level] });
  };
}

import { configure, getConsoleSink, withFilter, type Sink } from "@logtape/logtape";
import { getCrashReportSink } from "@/telemetry/crash-report-sink";

export interface LoggingOptions {
  environment: "dev" | "stg" | "prod";
  /** Replaces the crash-report sink (tests). */
  crashReportSink?: Sink;
  /** Replaces the console sink (tests). */
  consoleSink?: Sink;
}

/**
 * Routes every ["sundew", ...] record, and LogTape's own warnings, to the
 * console (only in "dev" and "stg") and to crash reporting.
 */
export async function configureLogging(options: LoggingOptions): Promise<void> {
  const writesConsole = options.environment === "dev" || options.environment === "stg";
  await configure({
    reset: true,
    sinks: {
      console: withFilter(options.consoleSink ?? getConsoleSink(), () => writesConsole),
      sentry: options.crashReportSink ?? getCrashReportSink(),
    },
    loggers: [
      { category: ["sundew"], lowestLevel: "trace", sinks: ["console", "sentry"] },
      { category: ["logtape", "meta"], lowestLevel: "warning", sinks: ["console", "sentry"] },
    ],
  });
}

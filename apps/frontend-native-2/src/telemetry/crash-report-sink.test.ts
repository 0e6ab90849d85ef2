import { getLogger, resetSync, type LogRecord } from "@logtape/logtape";
import * as Sentry from "@sentry/react";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { logError } from "@/logger";
import { configureLogging } from "@/telemetry/logging";
import { itemsOfType, startRecordingSentry, type EnvelopeItem } from "@/test-support/sentry-recorder";

let items: EnvelopeItem[];
const consoleRecords: LogRecord[] = [];

beforeAll(() => {
  items = startRecordingSentry();
});

afterAll(() => resetSync());

beforeEach(async () => {
  // Drop whatever an earlier case left buffered in the SDK.
  await Sentry.flush(2000);
  items.length = 0;
  consoleRecords.length = 0;
  Sentry.getCurrentScope().clearBreadcrumbs();
  Sentry.getIsolationScope().clearBreadcrumbs();
  await configureLogging({ environment: "prod", consoleSink: (r) => consoleRecords.push(r) });
});

/** Flushes the SDK and returns what reached the transport, with the breadcrumbs seen by a probe event. */
async function sent() {
  Sentry.captureMessage("probe");
  await Sentry.flush(2000);
  const events = itemsOfType(items, "event");
  const probe = events.find((e) => e.message === "probe");
  return {
    exceptions: events.filter((e) => e !== probe && e.exception),
    logs: itemsOfType(items, "log"),
    breadcrumbs: (probe?.breadcrumbs as Record<string, unknown>[] | undefined) ?? [],
  };
}

const attr = (log: Record<string, unknown>, key: string) =>
  (log.attributes as Record<string, { value: unknown }>)[key]?.value;

const pkgLogger = () => getLogger(["sundew", "utils"]).with({ package: "@sundew/utils@0.4.77" });

describe("crash-report sink", () => {
  it.each([
    { level: "trace", log: "trace", breadcrumb: "debug" },
    { level: "debug", log: "debug", breadcrumb: "debug" },
    { level: "info", log: "info", breadcrumb: "info" },
    { level: "warning", log: "warn", breadcrumb: "warning" },
    { level: "error", log: "error", breadcrumb: "error" },
    { level: "fatal", log: "fatal", breadcrumb: "fatal" },
  ] as const)("a $level record without an error: log at $log, breadcrumb at $breadcrumb", async ({ level, log, breadcrumb }) => {
    pkgLogger()[level]("Something happened", { count: 3 });
    const { exceptions, logs, breadcrumbs } = await sent();

    expect(exceptions).toHaveLength(0);
    expect(logs).toHaveLength(1);
    expect(logs[0]).toMatchObject({ level: log, body: "Something happened" });
    expect(attr(logs[0], "count")).toBe(3);
    expect(attr(logs[0], "package")).toBe("@sundew/utils@0.4.77");
    const crumb = breadcrumbs.find((b) => b.message === "Something happened");
    expect(crumb).toMatchObject({ level: breadcrumb, data: { count: 3, package: "@sundew/utils@0.4.77" } });
  });

  it("turns an error record carrying `error` into an exception with the message and the other properties", async () => {
    logError("x")(new Error("disk full"));
    const { exceptions, logs, breadcrumbs } = await sent();

    expect(exceptions).toHaveLength(1);
    const exception = (exceptions[0].exception as { values: { type: string; value: string }[] }).values[0];
    expect(exception).toMatchObject({ type: "Error", value: "disk full" });
    expect(exceptions[0].extra).toEqual({
      message: "x",
      package: "@sundew/frontend-native-2@0.4.78",
      env: "client",
    });
    expect(logs.map((l) => l.level)).toEqual(["error"]);
    expect(breadcrumbs.find((b) => b.message === "x")).toBeUndefined();
  });

  it("keeps a fatal record with an error as a breadcrumb", async () => {
    pkgLogger().fatal("Gave up", { error: new Error("e") });
    const { exceptions, breadcrumbs } = await sent();
    expect(exceptions).toHaveLength(0);
    expect(breadcrumbs.find((b) => b.message === "Gave up")).toMatchObject({ level: "fatal" });
  });

  it("writes placeholder values as JSON text and a properties-only message as the properties' JSON", async () => {
    pkgLogger().info("Loaded {count} notes for {who}", { count: 2, who: "ann" });
    pkgLogger().info({ metric: "detect", ms: 12 });
    const { logs, breadcrumbs } = await sent();
    expect(logs.map((l) => l.body)).toEqual([
      'Loaded 2 notes for "ann"',
      JSON.stringify({ package: "@sundew/utils@0.4.77", metric: "detect", ms: 12 }),
    ]);
    expect(breadcrumbs.map((b) => b.message)).toContain('Loaded 2 notes for "ann"');
  });

  it("survives a placeholder value with no JSON text", async () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    pkgLogger().info("Value {v}", { v: cyclic });
    const { logs } = await sent();
    expect(logs[0].body).toBe("Value [object Object]");
  });

  it("in a prod build writes nothing to the console but still reports", async () => {
    getLogger(["sundew", "shared-model"]).info("Workspace opened");
    const { logs, breadcrumbs } = await sent();
    expect(consoleRecords).toHaveLength(0);
    expect(logs.map((l) => l.body)).toEqual(["Workspace opened"]);
    expect(breadcrumbs.map((b) => b.message)).toContain("Workspace opened");
  });

  it.each(["dev", "stg"] as const)("in a %s build passes records to the console", async (environment) => {
    await configureLogging({ environment, consoleSink: (r) => consoleRecords.push(r) });
    getLogger(["sundew", "notes-app"]).debug("Shown");
    expect(consoleRecords.map((r) => r.message[0])).toEqual(["Shown"]);
  });

  it("routes nothing of other categories", async () => {
    getLogger(["other", "lib"]).error("Not ours", { error: new Error("x") });
    const { exceptions, logs } = await sent();
    expect(exceptions).toHaveLength(0);
    expect(logs).toHaveLength(0);
    expect(consoleRecords).toHaveLength(0);
  });
});

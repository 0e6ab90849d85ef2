import { configureSync, resetSync, type LogRecord } from "@logtape/logtape";
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useToast } from "@/components/ui/use-toast";
import { logError, logger, reportErrorToUser } from "@/logger";

const records: LogRecord[] = [];
const events: string[] = [];

beforeEach(() => {
  records.length = 0;
  events.length = 0;
  configureSync({
    reset: true,
    sinks: {
      memory: (r) => {
        records.push(r);
        events.push("log");
      },
    },
    loggers: [
      { category: ["sundew"], sinks: ["memory"], lowestLevel: "trace" },
      { category: ["logtape", "meta"], sinks: [], lowestLevel: "warning" },
    ],
  });
});
afterEach(() => resetSync());

describe("application logger", () => {
  it("logs under ['sundew', 'notes-app'] with package and env", () => {
    logger().info("hello");
    expect(records[0].category).toEqual(["sundew", "notes-app"]);
    expect(records[0].properties).toEqual({ package: "@sundew/frontend-native-2@0.4.78", env: "client" });
  });

  it("logError logs the message at error level with the error", () => {
    const error = new Error("e");
    logError("Failed to load")(error);
    expect(records).toHaveLength(1);
    expect(records[0]).toMatchObject({ level: "error", message: ["Failed to load"] });
    expect(records[0].properties.error).toBe(error);
  });

  it("reportErrorToUser logs first, then shows the destructive Error toast with the same message", () => {
    const { result } = renderHook(() => {
      const store = useToast();
      if (store.toasts.length > 0) events.push("toast");
      return store;
    });
    act(() => reportErrorToUser("Could not create workspace")(new Error("denied")));
    expect(events.slice(0, 2)).toEqual(["log", "toast"]);
    expect(records[0]).toMatchObject({ level: "error", message: ["Could not create workspace"] });
    expect(result.current.toasts[0]).toMatchObject({
      title: "Error",
      description: "Could not create workspace",
      variant: "destructive",
      open: true,
    });
  });
});

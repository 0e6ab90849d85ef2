import { act, render, renderHook, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { z } from "zod";
import {
  clearLoccalStorageValue,
  loadLocalStorageValue,
  localStorageHookListeners,
  useLocalStorage,
  writeLocalStorageValue,
} from "../src/index.ts";
import { captureLogs, messageOf } from "./capture-logs.ts";

const records = captureLogs();

const themeSchema = z.enum(["dark", "light"]);
const workspaceSchema = z.string().nullable();
const returningSchema = z.boolean();

afterEach(() => window.localStorage.clear());

describe("reading stored values", () => {
  it.each([
    { name: "nothing stored", key: "theme", stored: undefined, def: "dark", schema: themeSchema, value: "dark", warning: null },
    { name: "an empty text", key: "theme", stored: "", def: "dark", schema: themeSchema, value: "dark", warning: null },
    { name: "a valid value", key: "theme", stored: '"light"', def: "dark", schema: themeSchema, value: "light", warning: null },
    { name: "a wrong value", key: "theme", stored: '"blue"', def: "dark", schema: themeSchema, value: "dark", warning: "Invalid data in local storage" },
    { name: "text that is not JSON", key: "theme", stored: "light", def: "dark", schema: themeSchema, value: "dark", warning: "Invalid JSON data in local storage" },
    { name: "a stored false", key: "returning-user", stored: "false", def: false, schema: returningSchema, value: false, warning: null },
    { name: "a stored true", key: "returning-user", stored: "true", def: false, schema: returningSchema, value: true, warning: null },
    { name: "a stored null reads as the default", key: "workspaceId", stored: "null", def: "fallback", schema: workspaceSchema, value: "fallback", warning: null },
  ])("$name", ({ key, stored, def, schema, value, warning }) => {
    if (stored !== undefined) window.localStorage.setItem(`useLocalStorage:${key}`, stored);
    const { result } = renderHook(() => useLocalStorage(key, def as never, schema as z.ZodType<never>));
    expect(result.current[0]).toBe(value);
    expect(records.map(messageOf)).toEqual(warning ? [warning] : []);
    if (warning) {
      expect(records[0].level).toBe("warning");
      expect(records[0].properties.key).toBe(`useLocalStorage:${key}`);
      expect(records[0].properties.error).toBeDefined();
      // The invalid item stays until the next write.
      expect(window.localStorage.getItem(`useLocalStorage:${key}`)).toBe(stored);
    }
  });

  it("loadLocalStorageValue returns the schema's output", () => {
    window.localStorage.setItem("k", JSON.stringify({ n: "5", drop: 1 }));
    const schema = z.object({ n: z.coerce.number() });
    expect(loadLocalStorageValue("k", schema)).toEqual({ n: 5 });
  });
});

describe("writing stored values", () => {
  it("stores the caller's JSON under the prefixed key", () => {
    const { result } = renderHook(() => useLocalStorage("theme", "dark", themeSchema));
    act(() => result.current[1]("light"));
    expect(window.localStorage.getItem("useLocalStorage:theme")).toBe('"light"');
    expect(result.current[0]).toBe("light");
  });

  it("passes the current value to an updater", () => {
    const { result } = renderHook(() => useLocalStorage("returning-user", false, returningSchema));
    act(() => result.current[1]((v) => !v));
    expect(result.current[0]).toBe(true);
    act(() => result.current[1]((v) => !v));
    expect(result.current[0]).toBe(false);
  });

  it("throws for a value the schema rejects and changes nothing", () => {
    window.localStorage.setItem("useLocalStorage:theme", '"light"');
    const a = renderHook(() => useLocalStorage("theme", "dark", themeSchema));
    const b = renderHook(() => useLocalStorage("theme", "dark", themeSchema));
    expect(() => a.result.current[1]("blue" as "dark")).toThrow(z.ZodError);
    expect(window.localStorage.getItem("useLocalStorage:theme")).toBe('"light"');
    expect(a.result.current[0]).toBe("light");
    expect(b.result.current[0]).toBe("light");
  });

  it("a failing store (full quota) reaches the caller and notifies nobody", () => {
    const a = renderHook(() => useLocalStorage("theme", "dark", themeSchema));
    const b = renderHook(() => useLocalStorage("theme", "dark", themeSchema));
    const setItem = vi.spyOn(window.localStorage, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    try {
      expect(() => a.result.current[1]("light")).toThrow("full");
    } finally {
      setItem.mockRestore();
    }
    expect(a.result.current[0]).toBe("dark");
    expect(b.result.current[0]).toBe("dark");
  });

  it("writeLocalStorageValue validates before storing", () => {
    expect(() => writeLocalStorageValue("k", 3 as unknown as string, z.string())).toThrow();
    expect(window.localStorage.getItem("k")).toBeNull();
  });

  it("clear removes the item without notifying anyone", () => {
    const a = renderHook(() => useLocalStorage("theme", "dark", themeSchema));
    const b = renderHook(() => useLocalStorage("theme", "dark", themeSchema));
    act(() => a.result.current[1]("light"));
    act(() => a.result.current[2]());
    expect(window.localStorage.getItem("useLocalStorage:theme")).toBeNull();
    expect(a.result.current[0]).toBe("light");
    expect(b.result.current[0]).toBe("light");
    clearLoccalStorageValue("useLocalStorage:theme");
  });
});

describe("keeping instances in step", () => {
  function WorkspaceLabel({ label }: { label: string }) {
    const [id, setId] = useLocalStorage<string | null>("workspaceId", null, workspaceSchema);
    return (
      <button type="button" data-testid={label} onClick={() => setId(`ws-${label}`)}>
        {id ?? "none"}
      </button>
    );
  }

  it("a set in one instance updates every instance in the same turn", () => {
    render(
      <>
        <WorkspaceLabel label="a" />
        <WorkspaceLabel label="b" />
      </>,
    );
    expect(screen.getByTestId("a").textContent).toBe("none");
    act(() => screen.getByTestId("b").click());
    expect(screen.getByTestId("a").textContent).toBe("ws-b");
    expect(screen.getByTestId("b").textContent).toBe("ws-b");
  });

  it("a write under one key makes instances of other keys re-read their own", () => {
    const theme = renderHook(() => useLocalStorage("theme", "dark", themeSchema));
    const flag = renderHook(() => useLocalStorage("returning-user", false, returningSchema));
    window.localStorage.setItem("useLocalStorage:theme", '"light"');
    act(() => flag.result.current[1](true));
    expect(theme.result.current[0]).toBe("light");
  });

  it("re-reads on a storage event naming its key, and ignores other keys", () => {
    const { result } = renderHook(() => useLocalStorage("theme", "dark", themeSchema));
    window.localStorage.setItem("useLocalStorage:theme", '"light"');
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: "useLocalStorage:other" }));
    });
    expect(result.current[0]).toBe("dark");
    act(() => {
      window.dispatchEvent(new StorageEvent("storage", { key: "useLocalStorage:theme" }));
    });
    expect(result.current[0]).toBe("light");
  });

  it("leaves the listener set on unmount", () => {
    const before = localStorageHookListeners.size;
    const { unmount } = renderHook(() => useLocalStorage("theme", "dark", themeSchema));
    expect(localStorageHookListeners.size).toBe(before + 1);
    unmount();
    expect(localStorageHookListeners.size).toBe(before);
  });

  it("reads the new key's value when the key changes", () => {
    window.localStorage.setItem("useLocalStorage:one", '"light"');
    const { result, rerender } = renderHook(({ k }) => useLocalStorage(k, "dark", themeSchema), {
      initialProps: { k: "one" },
    });
    expect(result.current[0]).toBe("light");
    rerender({ k: "two" });
    expect(result.current[0]).toBe("dark");
  });
});

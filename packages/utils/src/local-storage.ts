import { useCallback, useEffect, useState } from "react";
import type { z } from "zod";
import { logger } from "./logger.ts";

const KEY_PREFIX = "useLocalStorage:";

/** The local store's name of the value `useLocalStorage` keeps under `key`. */
export const localStorageKey = (key: string) => KEY_PREFIX + key;

/** Reload functions of every mounted `useLocalStorage` instance, of any key. */
export const localStorageHookListeners = new Set<() => void>();

export function localStorageHookEmit(): void {
  for (const reload of [...localStorageHookListeners]) reload();
}

/** The valid value stored under `storedKey`, or null (missing, empty, non-JSON or invalid). */
export function loadLocalStorageValue<T>(storedKey: string, schema: z.ZodType<T>): T | null {
  const text = window.localStorage.getItem(storedKey);
  if (text === null || text === "") return null;
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch (error) {
    logger().warn("Invalid JSON data in local storage", { key: storedKey, error });
    return null;
  }
  const parsed = schema.safeParse(data);
  if (!parsed.success) {
    logger().warn("Invalid data in local storage", { key: storedKey, error: parsed.error });
    return null;
  }
  return parsed.data;
}

/** Validates (throwing the schema's error) and stores the value's JSON text. */
export function writeLocalStorageValue<T>(storedKey: string, value: T, schema: z.ZodType<T>): void {
  schema.parse(value);
  window.localStorage.setItem(storedKey, JSON.stringify(value));
}

export function clearLoccalStorageValue(storedKey: string): void {
  window.localStorage.removeItem(storedKey);
}

export type LocalStorageSetter<T> = (next: T | ((current: T) => T)) => void;

/**
 * One typed, schema-checked value stored under "useLocalStorage:" + key; every
 * mounted instance re-reads after any write, and on "storage" events of its key.
 */
export function useLocalStorage<T>(
  key: string,
  defaultValue: T,
  schema: z.ZodType<T>,
): [T, LocalStorageSetter<T>, () => void] {
  const storedKey = localStorageKey(key);
  const read = useCallback(
    () => loadLocalStorageValue(storedKey, schema) ?? defaultValue,
    [storedKey, schema, defaultValue],
  );
  const [state, setState] = useState(() => ({ storedKey, value: read() }));

  // A new key reads its own value at once (state adjusted during render).
  let current = state;
  if (state.storedKey !== storedKey) {
    current = { storedKey, value: read() };
    setState(current);
  }
  const value = current.value;

  useEffect(() => {
    const reload = () => setState({ storedKey, value: read() });
    const onStorage = (event: StorageEvent) => {
      if (event.key === storedKey) reload();
    };
    localStorageHookListeners.add(reload);
    window.addEventListener("storage", onStorage);
    return () => {
      localStorageHookListeners.delete(reload);
      window.removeEventListener("storage", onStorage);
    };
  }, [storedKey, read]);

  const set = useCallback<LocalStorageSetter<T>>(
    (next) => {
      const nextValue = typeof next === "function" ? (next as (current: T) => T)(value) : next;
      writeLocalStorageValue(storedKey, nextValue, schema);
      localStorageHookEmit();
    },
    [storedKey, schema, value],
  );
  const clear = useCallback(() => clearLoccalStorageValue(storedKey), [storedKey]);

  return [value, set, clear];
}

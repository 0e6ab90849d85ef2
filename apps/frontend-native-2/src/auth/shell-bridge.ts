import type { AppOsType } from "@sundew/utils";
import type { ShellInvoke } from "@/auth/shell-fetch";

interface ShellInternals {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
}

/** Calls a shell command through the command bridge that the shell injects into the page. */
export const invoke: ShellInvoke = <T>(cmd: string, args?: Record<string, unknown>) => {
  const internals = (globalThis as { __SUNDEW_INTERNALS__?: ShellInternals }).__SUNDEW_INTERNALS__;
  if (!internals) return Promise.reject(new Error("The shell's command bridge is missing"));
  return internals.invoke(cmd, args ?? {}) as Promise<T>;
};

/** The operating-system type the shell reports, read synchronously; undefined outside the shell. */
export function osType(): AppOsType | undefined {
  return (globalThis as { __SUNDEW_OS__?: { type?: AppOsType } }).__SUNDEW_OS__?.type;
}

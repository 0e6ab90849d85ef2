import { osObject, type SundewOs } from "./internals";

/** The operating-system type, read synchronously from the shell's object; undefined outside the shell. */
export function osType(): SundewOs["type"] | undefined {
  return osObject()?.type;
}

import type { Transaction } from "@tiptap/pm/state";

/** Meta flag of the transactions that bring another device's text into the editor. */
export const FROM_JAZZ = "fromJazz";

/** True for a transaction that applies the stored value's text rather than a change made here. */
export function isFromJazz(tr: Transaction): boolean {
  return tr.getMeta(FROM_JAZZ) === true;
}

import { calcPatch } from "fast-myers-diff";
import type { CoRichText } from "jazz-tools";

/** One edit of the value's characters: the entries from..to are replaced by `insert`. */
export interface TextPatch {
  from: number;
  to: number;
  insert: string[];
}

/**
 * The edits that turn the value's characters (`current`, one grapheme cluster
 * each) into `next`. The common head and tail are skipped by comparing text,
 * so only the changed middle is split into clusters and diffed; for one
 * keystroke that middle is a character or two, whatever the note's size.
 */
export function diffStoredText(
  current: readonly string[],
  next: string,
  toGraphemes: (text: string) => string[],
): TextPatch[] {
  let head = 0;
  let headLength = 0;
  while (head < current.length && next.startsWith(current[head], headLength)) {
    headLength += current[head].length;
    head += 1;
  }
  let tail = current.length;
  let tailStart = next.length;
  while (
    tail > head &&
    tailStart - current[tail - 1].length >= headLength &&
    next.endsWith(current[tail - 1], tailStart)
  ) {
    tailStart -= current[tail - 1].length;
    tail -= 1;
  }

  const removed = current.slice(head, tail);
  const inserted = toGraphemes(next.slice(headLength, tailStart));
  const patches: TextPatch[] = [];
  for (const [from, to, insert] of calcPatch(removed, inserted)) {
    patches.push({ from: head + from, to: head + to, insert: Array.from(insert) });
  }
  return patches;
}

/**
 * Writes `next` into `value` as the smallest character edit. Subscribers are
 * told once, after every patch is in; `beforeNotify` runs just before that
 * (or at once when nothing changes). Returns whether anything was written.
 */
export function writeStoredText(value: CoRichText, next: string, beforeNotify?: () => void): boolean {
  const raw = value.$jazz.raw;
  const entries = raw.entries();
  const patches = diffStoredText(
    entries.map((entry) => entry.value),
    next,
    (text) => raw.toGraphemes(text),
  );
  if (patches.length === 0) {
    beforeNotify?.();
    return false;
  }

  raw.core.pauseNotifyUpdate();
  try {
    // Deletions name the characters they remove, so all of them go into one
    // transaction, taken from the entries read before any edit. (The value's
    // own range deletion first builds an index-to-id table of the whole text.)
    const deletions = patches.flatMap(({ from, to }) =>
      entries.slice(from, to).map((entry) => ({ op: "del" as const, insertion: entry.opID })),
    );
    if (deletions.length > 0) {
      raw.core.makeTransaction(deletions, "private");
      raw.processNewTransactions();
    }
    // Insertions last first: each one's index counts the characters left in
    // front of it, and those in front are not touched by the later ones.
    let removedBefore = patches.reduce((sum, { from, to }) => sum + (to - from), 0);
    for (const { from, to, insert } of patches.reverse()) {
      removedBefore -= to - from;
      if (insert.length > 0) value.insertBefore(from - removedBefore, insert.join(""));
    }
    beforeNotify?.();
  } finally {
    raw.core.resumeNotifyUpdate();
  }
  return true;
}

/** The value's current text, read from its live content rather than a snapshot. */
export function currentStoredText(value: CoRichText): string {
  return value.$jazz.raw.toString();
}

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

/** The list operations of the value, as its raw list takes them. */
type OpID = { sessionID: string; txIndex: number; branch?: string; changeIdx: number };
type ListChange = { op: "del"; insertion: OpID } | { op: "app"; value: string; after: OpID | "start" } | { op: "pre"; value: string; before: OpID | "end" };
interface ListEntry {
  value: string;
  madeAt: number;
  opID: OpID;
}
/** The parts of the value's raw list that the writer reads and keeps up to date. */
interface RawList {
  entries(): ListEntry[];
  processNewTransactions(): void;
  getInsertionsEntry(opID: OpID): { change: unknown; madeAt: number; isValid: boolean } | undefined;
  isDeleted(opID: OpID): boolean;
  totalValidTransactions: number;
  version: number;
  _cachedEntries: ListEntry[] | undefined;
  core: {
    makeTransaction(changes: ListChange[], privacy: "private"): unknown;
    pauseNotifyUpdate(): void;
    resumeNotifyUpdate(): void;
    knownState(): { sessions: Record<string, number> };
    node: { currentSessionID: string };
    verified: { header: { ruleset: { restrictDeletion?: boolean } } };
  };
}

/** Above this many inserted characters the value's own chunked insertion is used. */
const MAX_SINGLE_TRANSACTION_CHARS = 4096;

/**
 * The list operations of the patches, for one transaction: the removed
 * characters by identity, each insertion after the character before it (or
 * before the first character at the very start), reversed, as the list reads
 * several operations at one anchor latest first.
 */
function listChanges(entries: readonly ListEntry[], patches: readonly TextPatch[]): ListChange[] {
  const changes: ListChange[] = [];
  for (const { from, to, insert } of patches) {
    for (const entry of entries.slice(from, to)) changes.push({ op: "del", insertion: entry.opID });
    if (insert.length === 0) continue;
    const before = entries[from - 1];
    const anchored: ListChange[] = before
      ? insert.map((value) => ({ op: "app", value, after: before.opID }))
      : entries.length > 0
        ? insert.map((value) => ({ op: "pre", value, before: entries[0]!.opID }))
        : insert.map((value) => ({ op: "app", value, after: "start" }));
    changes.push(...anchored.reverse());
  }
  return changes;
}

/**
 * The list's characters after this writer's own transaction, built from the
 * characters before it instead of walking the whole list again (which costs
 * a pass over every character of the note on each keystroke). Null when the
 * transaction is not exactly what was meant (another change came in with it,
 * the list was rebuilt, an operation was refused): the list then rebuilds
 * itself as usual.
 */
function entriesAfter(raw: RawList, entries: readonly ListEntry[], patches: readonly TextPatch[], changes: readonly ListChange[]): ListEntry[] | null {
  const sessionID = raw.core.node.currentSessionID;
  const txIndex = (raw.core.knownState().sessions[sessionID] ?? 0) - 1;
  const inserted: ListEntry[] = [];
  for (const [changeIdx, change] of changes.entries()) {
    const opID: OpID = { sessionID, txIndex, branch: undefined, changeIdx };
    if (change.op === "del") {
      if (!raw.isDeleted(change.insertion)) return null;
      continue;
    }
    const stored = raw.getInsertionsEntry(opID);
    if (!stored || stored.change !== change || !stored.isValid) return null;
    inserted.push({ value: change.value, madeAt: stored.madeAt, opID });
  }
  // Copied in slices: spreading a long run into push() would pass every entry as an argument.
  const parts: ListEntry[][] = [];
  let read = 0;
  let taken = 0;
  for (const { from, to, insert } of patches) {
    parts.push(entries.slice(read, from));
    // Operations at one anchor were written in reverse; the list reads them in order.
    parts.push(inserted.slice(taken, taken + insert.length).reverse());
    taken += insert.length;
    read = to;
  }
  parts.push(entries.slice(read));
  const next = ([] as ListEntry[]).concat(...parts);
  return next;
}

/** The value's characters with their identities, as one editor last read or wrote them. */
export type SeenEntries = readonly ListEntry[];

/** The value's characters now, for a later `writeStoredTextFrom`. */
export function storedEntries(value: CoRichText): SeenEntries {
  const raw = value.$jazz.raw as unknown as RawList;
  raw.processNewTransactions();
  return raw.entries();
}

/** What `writeStoredTextFrom` did. */
export interface StoredTextWrite {
  /** Whether anything was written. */
  written: boolean;
  /** The characters the editor holds now: what it saw, with its own edit. */
  seen: SeenEntries;
  /** Other changes had come into the value since the editor saw it; they are kept, and still to be read. */
  unseen: boolean;
}

/**
 * Writes `next` into `value` as the smallest character edit, in one
 * transaction. Subscribers are told once, after every patch is in;
 * `beforeNotify` runs just before that (or at once when nothing changes).
 * Returns whether anything was written.
 */
export function writeStoredText(value: CoRichText, next: string, beforeNotify?: () => void): boolean {
  return writeStoredTextFrom(value, undefined, next, beforeNotify).written;
}

/**
 * Writes the change from `seen` (the characters the editor last read or wrote;
 * undefined: the value's characters now) to `next`. The edit is taken against
 * what the editor saw and anchored on those characters' identities, so changes
 * that came in meanwhile from elsewhere are merged by the list, never undone or
 * overwritten by an editor that has not shown them yet.
 */
export function writeStoredTextFrom(
  value: CoRichText,
  seen: SeenEntries | undefined,
  next: string,
  beforeNotify?: (unseen: boolean) => void,
): StoredTextWrite {
  const raw = value.$jazz.raw as unknown as RawList;
  const current = storedEntries(value);
  const entries = seen ?? current;
  const unseen = entries !== current;
  const patches = diffStoredText(
    entries.map((entry) => entry.value),
    next,
    (text) => value.$jazz.raw.toGraphemes(text),
  );
  if (patches.length === 0) {
    beforeNotify?.(unseen);
    return { written: false, seen: entries, unseen };
  }

  let after: ListEntry[] | null = null;
  raw.core.pauseNotifyUpdate();
  try {
    const insertedChars = patches.reduce((sum, { insert }) => sum + insert.length, 0);
    // Several characters into an empty list take one anchor each, which the value's own insertion does.
    const emptyStart = entries.length === 0 && insertedChars > 1;
    const byIndex = insertedChars > MAX_SINGLE_TRANSACTION_CHARS || emptyStart || raw.core.verified.header.ruleset.restrictDeletion;
    if (byIndex && !unseen) {
      writeInSteps(value, entries, patches);
    } else {
      const changes = listChanges(entries, patches);
      const transactionsBefore = raw.totalValidTransactions;
      const versionBefore = raw.version;
      raw.core.makeTransaction(changes, "private");
      raw.processNewTransactions();
      const onlyThisEdit = raw.totalValidTransactions === transactionsBefore + 1 && raw.version === versionBefore;
      if (onlyThisEdit || unseen) after = entriesAfter(raw, entries, patches, changes);
      // The list's own reading, when nothing but this edit is in it.
      if (after && onlyThisEdit && !unseen) raw._cachedEntries = after;
    }
    beforeNotify?.(unseen);
  } finally {
    raw.core.resumeNotifyUpdate();
  }
  return { written: true, seen: after ?? storedEntries(value), unseen };
}

/** The value's own operations, for large insertions (which it splits into transactions of a safe size). */
function writeInSteps(value: CoRichText, entries: readonly ListEntry[], patches: TextPatch[]): void {
  const raw = value.$jazz.raw as unknown as RawList;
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
  for (const { from, to, insert } of [...patches].reverse()) {
    removedBefore -= to - from;
    if (insert.length > 0) value.insertBefore(from - removedBefore, insert.join(""));
  }
}

/** The value's current text, read from its live content rather than a snapshot. */
export function currentStoredText(value: CoRichText): string {
  return value.$jazz.raw.toString();
}

import { diff } from "fast-myers-diff";
import type { CoRichText } from "jazz-tools";

/** One edit of the value's characters: the entries from..to are replaced by `insert`. */
export interface TextPatch {
  from: number;
  to: number;
  insert: string[];
}

/** Slice lengths the common-part scans compare at once, longest first: string equality runs natively. */
const SCAN_STEPS = [4096, 512, 64, 8, 1];

/** The length of the common start of `a` and `b`, in UTF-16 code units. */
function commonHeadLength(a: string, b: string): number {
  const end = Math.min(a.length, b.length);
  let at = 0;
  for (const step of SCAN_STEPS) {
    while (at + step <= end && a.slice(at, at + step) === b.slice(at, at + step)) at += step;
  }
  return at;
}

/** The length of the common end of `a` and `b`, at most `limit` code units. */
function commonTailLength(a: string, b: string, limit: number): number {
  let at = 0;
  for (const step of SCAN_STEPS) {
    while (at + step <= limit && a.slice(a.length - at - step, a.length - at) === b.slice(b.length - at - step, b.length - at)) {
      at += step;
    }
  }
  return at;
}

/** Characters of a value, each with its text, and the whole text they make. */
export interface CharactersAndText {
  readonly entries: readonly { readonly value: string }[];
  /** The entries' values joined. */
  readonly text: string;
}

/**
 * The edits that turn the value's characters (one grapheme cluster each) into
 * `next`. The common head and tail are found by comparing the two texts, so
 * only the changed middle is split into clusters and diffed; for one
 * keystroke that middle is a character or two, whatever the note's size.
 */
export function diffStoredText(
  current: CharactersAndText,
  next: string,
  toGraphemes: (text: string) => string[],
  caret?: number,
): TextPatch[] {
  const { entries, text } = current;
  let headUnits: number;
  let tailUnits: number;
  if (caret === undefined) {
    headUnits = commonHeadLength(text, next);
    tailUnits = commonTailLength(text, next, Math.min(text.length, next.length) - headUnits);
  } else {
    // The edit ends at the caret: the common end may not reach before it, and the change is
    // placed against the characters just before the caret (where the person typed) when the
    // text typed repeats the text after it.
    tailUnits = commonTailLength(text, next, Math.min(text.length, next.length, next.length - caret));
    headUnits = commonHeadLength(text.slice(0, text.length - tailUnits), next.slice(0, next.length - tailUnits));
  }
  let head: number;
  let tail: number;
  let headLength: number;
  let tailStart: number;
  if (text.length === entries.length) {
    // Every character is one code unit: code units and characters count alike.
    head = headUnits;
    tail = entries.length - tailUnits;
    headLength = headUnits;
    tailStart = next.length - tailUnits;
  } else {
    // Only whole characters are common: one that the common part ends inside is part of the change.
    head = 0;
    headLength = 0;
    while (head < entries.length && headLength + entries[head].value.length <= headUnits) {
      headLength += entries[head].value.length;
      head += 1;
    }
    tail = entries.length;
    let tailLength = 0;
    while (tail > head && tailLength + entries[tail - 1].value.length <= tailUnits) {
      tailLength += entries[tail - 1].value.length;
      tail -= 1;
    }
    tailStart = next.length - tailLength;
  }

  // A tag or an entity is changed whole: an edit that kept part of one (the "<" of "<em>" reused for
  // "<strong>") would let another device's edit of the same tag land inside it, and the merged text would
  // read the tags' letters as text. The common parts give back what they hold of a unit cut at their edge.
  const [headCut, tailCut] = [unitCutAtEnd(text.slice(0, headLength)), unitCutAtStart(text, text.length - (next.length - tailStart))];
  while (headCut.units > 0 && head > 0) {
    head -= 1;
    headCut.units -= entries[head].value.length;
    headLength -= entries[head].value.length;
  }
  while (tailCut.units > 0 && tail < entries.length) {
    tailCut.units -= entries[tail].value.length;
    tailStart += entries[tail].value.length;
    tail += 1;
  }

  const removed = wholeUnits(entries.slice(head, tail).map((entry) => entry.value));
  const inserted = wholeUnits(toGraphemes(next.slice(headLength, tailStart)));
  const removedAt = [0];
  for (const unit of removed) removedAt.push(removedAt.at(-1)! + unit.length);
  const patches: TextPatch[] = [];
  for (const [sx, ex, sy, ey] of diff(removed.map(unitText), inserted.map(unitText))) {
    patches.push({ from: head + removedAt[sx]!, to: head + removedAt[ex]!, insert: inserted.slice(sy, ey).flat() });
  }
  return patches;
}

/** A tag ("<" to ">") or an entity ("&" letters or digits ";"), as its start and what ends it. */
const UNIT_ENDS: Record<string, string> = { "<": ">", "&": ";" };
const ENTITY_BODY = /^[#a-zA-Z0-9]$/;

/** Characters grouped into the units a diff keeps whole: a tag, an entity, or one character. */
function wholeUnits(chars: readonly string[]): string[][] {
  const units: string[][] = [];
  for (let at = 0; at < chars.length; ) {
    const end = UNIT_ENDS[chars[at]!];
    let close = -1;
    if (end) {
      for (let i = at + 1; i < chars.length; i++) {
        if (chars[i] === end) {
          close = i;
          break;
        }
        if (end === ";" ? !ENTITY_BODY.test(chars[i]!) : chars[i] === "<") break;
      }
    }
    const next = close > at ? close + 1 : at + 1;
    units.push(chars.slice(at, next));
    at = next;
  }
  return units;
}

const unitText = (unit: readonly string[]) => unit.join("");

/** How many code units at the end of `text` belong to a tag or entity that goes on after it. */
function unitCutAtEnd(text: string): { units: number } {
  const open = Math.max(text.lastIndexOf("<"), text.lastIndexOf("&"));
  if (open < 0) return { units: 0 };
  const rest = text.slice(open + 1);
  const closed = text[open] === "<" ? rest.includes(">") : rest.includes(";") || !/^[#a-zA-Z0-9]*$/.test(rest);
  return { units: closed ? 0 : text.length - open };
}

/** How many code units from `at` on in `text` end a tag or entity that began before `at`. */
function unitCutAtStart(text: string, at: number): { units: number } {
  const before = unitCutAtEnd(text.slice(0, at));
  if (before.units === 0) return { units: 0 };
  const end = UNIT_ENDS[text[at - before.units]!]!;
  const close = text.indexOf(end, at);
  return { units: close < 0 ? 0 : close + 1 - at };
}

/** The identity of one character of the value, as its raw list names it. */
type OpID = { sessionID: string; txIndex: number; branch?: string; changeIdx: number };
/** The list operations of the value, as its raw list takes them. */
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
  getInsertionsEntry(opID: OpID): { change: unknown; madeAt: number; isValid: boolean; successors: OpID[] } | undefined;
  isDeleted(opID: OpID): boolean;
  totalValidTransactions: number;
  version: number;
  _cachedEntries: ListEntry[] | undefined;
  /** Index lookups the value derives from a character list, kept per list object. */
  _cachedMapping?: WeakMap<object, unknown>;
  core: {
    makeTransaction(changes: ListChange[], privacy: "private"): unknown;
    pauseNotifyUpdate(): void;
    resumeNotifyUpdate(): void;
    knownState(): { sessions: Record<string, number> };
    node: { currentSessionID: string; stampNow(): number };
    verified: { header: { ruleset: { restrictDeletion?: boolean } } };
  };
}

/** Above this many inserted characters the value's own chunked insertion is used. */
const MAX_SINGLE_TRANSACTION_CHARS = 4096;

/**
 * Whether an insertion made by `sessionID` at `now` after `anchor` could be read behind
 * another insertion there. The list reads insertions after one character newest first, and
 * those of one millisecond by their sessions: one of this moment (or of a clock ahead) from
 * another session may come first.
 */
function crowdedAfter(raw: RawList, anchor: OpID, sessionID: string, now: number): boolean {
  return (raw.getInsertionsEntry(anchor)?.successors ?? []).some((op) => {
    const madeAt = raw.getInsertionsEntry(op)?.madeAt ?? 0;
    return madeAt > now || (madeAt === now && op.sessionID !== sessionID);
  });
}

/**
 * The list operations of the patches, for one transaction whose operations
 * will be numbered from `txIndex` in `sessionID`: the removed characters by
 * identity, and each inserted character anchored after the one typed before
 * it. The first of a run follows the character before the patch, or precedes
 * the first character at the very start, or follows the list's start when it
 * is empty. Chained this way a run reads in the order typed whatever else is
 * anchored at the same place, by this device or another. Where an insertion
 * after the character before could be read behind another one made there at
 * the same moment (`crowded`), the run precedes the character after the patch
 * instead, which puts it between the two wherever the list reads them.
 */
function listChanges(
  entries: readonly ListEntry[],
  patches: readonly TextPatch[],
  sessionID: string,
  txIndex: number,
  crowded: (anchor: OpID) => boolean,
): ListChange[] {
  const changes: ListChange[] = [];
  for (const { from, to, insert } of patches) {
    for (const entry of entries.slice(from, to)) changes.push({ op: "del", insertion: entry.opID });
    const before = entries[from - 1];
    const after = entries[to];
    let previous: OpID | undefined;
    for (const value of insert) {
      if (previous) changes.push({ op: "app", value, after: previous });
      else if (before && after && crowded(before.opID)) changes.push({ op: "pre", value, before: after.opID });
      else if (before) changes.push({ op: "app", value, after: before.opID });
      else if (entries.length > 0) changes.push({ op: "pre", value, before: entries[0]!.opID });
      else changes.push({ op: "app", value, after: "start" });
      previous = { sessionID, txIndex, branch: undefined, changeIdx: changes.length - 1 };
    }
  }
  return changes;
}

/** Inserts `items` at `at`, in runs short enough to pass as arguments. */
function insertAt<T>(list: T[], at: number, items: readonly T[]): void {
  const RUN = 1024;
  for (let done = 0; done < items.length; done += RUN) list.splice(at + done, 0, ...items.slice(done, done + RUN));
}

const sameOp = (a: OpID, b: OpID) => a.sessionID === b.sessionID && a.txIndex === b.txIndex && a.changeIdx === b.changeIdx && a.branch === b.branch;

/**
 * Whether the list reads the first character of a run right after the character it follows.
 * Insertions after one character are read by their times, then their sessions: one of the
 * same millisecond from another session may come first. A run before the first character or
 * into an empty list has no character the editor sees in front of it, so it is read in place.
 */
function readRightAfterItsAnchor(raw: RawList, change: ListChange, opID: OpID): boolean {
  if (change.op !== "app" || change.after === "start") return true;
  return sameOp(raw.getInsertionsEntry(change.after)?.successors.at(-1) ?? change.after, opID);
}

/**
 * Brings `entries` (the characters before this writer's own transaction) to
 * the characters after it, in place: one edit of the list rather than a copy
 * or a walk of every character of the note on each keystroke. False, with
 * `entries` untouched, when the transaction is not exactly what was meant
 * (another change came in with it, the list was rebuilt, an operation was
 * refused): the list then rebuilds itself as usual.
 */
function applyOwnTransaction(raw: RawList, entries: ListEntry[], patches: readonly TextPatch[], changes: readonly ListChange[]): boolean {
  const sessionID = raw.core.node.currentSessionID;
  const txIndex = (raw.core.knownState().sessions[sessionID] ?? 0) - 1;
  const inserted: ListEntry[] = [];
  for (const [changeIdx, change] of changes.entries()) {
    const opID: OpID = { sessionID, txIndex, branch: undefined, changeIdx };
    if (change.op === "del") {
      if (!raw.isDeleted(change.insertion)) return false;
      continue;
    }
    const stored = raw.getInsertionsEntry(opID);
    if (!stored || stored.change !== change || !stored.isValid) return false;
    inserted.push({ value: change.value, madeAt: stored.madeAt, opID });
  }
  // Each patch's insertions are chained in the order typed (see listChanges).
  const insertedByPatch: ListEntry[][] = [];
  let taken = 0;
  for (const { insert } of patches) {
    const run = inserted.slice(taken, taken + insert.length);
    if (run.length > 0 && !readRightAfterItsAnchor(raw, changes[run[0]!.opID.changeIdx]!, run[0]!.opID)) return false;
    insertedByPatch.push(run);
    taken += insert.length;
  }
  // Last patch first, so that the positions of the earlier ones still hold.
  for (let i = patches.length - 1; i >= 0; i--) {
    const { from, to } = patches[i]!;
    entries.splice(from, to - from);
    insertAt(entries, from, insertedByPatch[i]!);
  }
  // The value keys its index lookups by the list object, which now holds other characters.
  raw._cachedMapping?.delete(entries);
  return true;
}

/**
 * The value's characters with their identities, and their text, as one editor
 * last read or wrote them. A write takes the list over and edits it in place.
 */
export interface SeenText extends CharactersAndText {
  readonly entries: ListEntry[];
}

/** The index of the character of `seen` whose text ends at code unit `offset`; none at the start or inside a character. */
export function characterEndingAt(seen: SeenText, offset: number): number | undefined {
  const { entries, text } = seen;
  if (text.length === entries.length) return offset > 0 && offset <= entries.length ? offset - 1 : undefined;
  let end = 0;
  for (const [index, entry] of entries.entries()) {
    end += entry.value.length;
    if (end === offset) return index;
    if (end > offset) return undefined;
  }
  return undefined;
}

/**
 * For an offset of `from`, the offset in `to` of the same place: after a character the two
 * texts hold alike (a stretch they share); none after one in a stretch where they differ.
 */
export function offsetsBetween(from: string, to: string): (offset: number) => number | undefined {
  if (from === to) return (offset) => offset;
  const hunks = [...diff(from, to)];
  return (offset) => {
    let shift = 0;
    for (const [sx, ex, , ey] of hunks) {
      if (offset <= sx) return offset + shift;
      if (offset <= ex) return undefined;
      shift = ey - ex;
    }
    return offset + shift;
  };
}

const opKey = ({ sessionID, txIndex, changeIdx, branch }: OpID) => `${sessionID}/${branch ?? ""}/${txIndex}/${changeIdx}`;

/**
 * Where the characters of `then` up to `index` that `now` still holds end in `now`'s text, in
 * code units, nearest first: the place after a character, or after the nearest one before it
 * when it is gone.
 */
export function* offsetsAfterKept(then: SeenText, index: number, now: SeenText): Generator<number> {
  // The character itself first, by a scan that builds nothing: it is usually still there.
  const wanted = then.entries[index]!.opID;
  let end = 0;
  for (const entry of now.entries) {
    end += entry.value.length;
    if (sameOp(entry.opID, wanted)) {
      yield end;
      break;
    }
  }
  const ends = new Map<string, number>();
  end = 0;
  for (const entry of now.entries) {
    end += entry.value.length;
    ends.set(opKey(entry.opID), end);
  }
  for (let i = index - 1; i >= 0; i--) {
    const kept = ends.get(opKey(then.entries[i]!.opID));
    if (kept !== undefined) yield kept;
  }
}

/** The characters of the value now, without reading their text. */
function currentEntries(raw: RawList): ListEntry[] {
  raw.processNewTransactions();
  return raw.entries();
}

/** The value's characters and text now, for a later `writeStoredTextFrom`. */
export function storedEntries(value: CoRichText): SeenText {
  const entries = currentEntries(value.$jazz.raw as unknown as RawList);
  return { entries, text: entries.map((entry) => entry.value).join("") };
}

/** What `writeStoredTextFrom` did. */
export interface StoredTextWrite {
  /** Whether anything was written. */
  written: boolean;
  /** The characters the editor holds now: what it saw, with its own edit. */
  seen: SeenText;
  /**
   * Other changes had come into the value since the editor saw it, or the value reads the
   * edit otherwise than `next`; they are kept, and still to be read.
   */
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
 * overwritten by an editor that has not shown them yet. `seen` is taken over:
 * use the returned one afterwards.
 */
export function writeStoredTextFrom(
  value: CoRichText,
  seen: SeenText | undefined,
  next: string,
  beforeNotify?: (unseen: boolean) => void,
  caret?: number,
): StoredTextWrite {
  const raw = value.$jazz.raw as unknown as RawList;
  const current = currentEntries(raw);
  const base = seen ?? { entries: current, text: currentStoredText(value) };
  const { entries } = base;
  const unseen = entries !== current;
  const patches = diffStoredText(base, next, (text) => value.$jazz.raw.toGraphemes(text), caret);
  if (patches.length === 0) {
    beforeNotify?.(unseen);
    return { written: false, seen: base, unseen };
  }

  let carried = false;
  let read: SeenText | undefined;
  let readsOtherwise = false;
  raw.core.pauseNotifyUpdate();
  try {
    const insertedChars = patches.reduce((sum, { insert }) => sum + insert.length, 0);
    const byIndex = insertedChars > MAX_SINGLE_TRANSACTION_CHARS || raw.core.verified.header.ruleset.restrictDeletion;
    if (byIndex && !unseen) {
      writeInSteps(value, entries, patches);
    } else {
      const sessionID = raw.core.node.currentSessionID;
      // The time the list will give this edit's insertions (the node's clock).
      const now = raw.core.node.stampNow();
      const changes = listChanges(entries, patches, sessionID, raw.core.knownState().sessions[sessionID] ?? 0, (anchor) =>
        crowdedAfter(raw, anchor, sessionID, now),
      );
      const transactionsBefore = raw.totalValidTransactions;
      const versionBefore = raw.version;
      raw.core.makeTransaction(changes, "private");
      raw.processNewTransactions();
      const onlyThisEdit = raw.totalValidTransactions === transactionsBefore + 1 && raw.version === versionBefore;
      if (onlyThisEdit || unseen) carried = applyOwnTransaction(raw, entries, patches, changes);
      // The list's own reading, when nothing but this edit is in it.
      if (carried && onlyThisEdit && !unseen) raw._cachedEntries = entries;
    }
    // An edit not carried over is read back as the list reads it; when that is not `next`
    // (another change came in with it, or an insertion is read behind one of the same moment
    // at its place), the editor has yet to show it.
    if (!carried) read = storedEntries(value);
    readsOtherwise = read !== undefined && read.text !== next;
    beforeNotify?.(unseen || readsOtherwise);
  } finally {
    raw.core.resumeNotifyUpdate();
  }
  return { written: true, seen: read ?? { entries, text: next }, unseen: unseen || readsOtherwise };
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

/**
 * The stored text after an edit the editor made to the form it shows. `shown` is the stored
 * form of the document the editor showed (what it reads `stored` as), `next` that of the
 * document after the edit. Where `stored` is itself in the stored form, that is `next`.
 * Elsewhere (a text other clients' edits merged into a form the editor writes differently)
 * the edit is carried over onto the stored characters, so that what it did not touch is not
 * rewritten: a stretch that reads differently is written anew only when the edit touches it.
 */
export function mapEditOntoStored(stored: string, shown: string, next: string, toGraphemes: (text: string) => string[]): string {
  if (stored === shown) return next;
  const storedChars = toGraphemes(stored);
  const shownChars = toGraphemes(shown);
  const edits = diffStoredText({ entries: shownChars.map((value) => ({ value })), text: shown }, next, toGraphemes);
  if (edits.length === 0) return stored;
  // Stretches where the shown and the stored characters differ, in both counts.
  const differ = [...diff(shownChars, storedChars)];
  /** Widens a shown range to whole differing stretches and gives the stored range it stands for. */
  const widen = (from: number, to: number) => {
    let shownFrom = from;
    let shownTo = to;
    for (const [s0, s1] of differ) {
      const touches = s0 < s1 ? s0 < shownTo && shownFrom < s1 : false;
      if (touches || (s0 === s1 && from < s0 && s0 < to)) {
        shownFrom = Math.min(shownFrom, s0);
        shownTo = Math.max(shownTo, s1);
      }
    }
    return { shownFrom, shownTo, storedFrom: toStored(shownFrom, "start"), storedTo: toStored(shownTo, "end") };
  };
  /** The stored position of a shown position outside any differing stretch (or at its edge). */
  const toStored = (at: number, side: "start" | "end") => {
    let shift = 0;
    for (const [s0, s1, t0, t1] of differ) {
      if (s1 < at || (s1 === at && (side === "end" || s0 < s1))) shift = t1 - s1;
      else if (s0 === at && side === "start") return t0;
      else break;
    }
    return at + shift;
  };
  const out = [...storedChars];
  let lastFrom = Infinity;
  for (const { from, to, insert } of [...edits].reverse()) {
    const { shownFrom, shownTo, storedFrom, storedTo } = widen(from, to);
    // Widened edits that would overlap: the edit is written in the shown form as a whole.
    if (storedTo > lastFrom) return next;
    const replacement = [...shownChars.slice(shownFrom, from), ...insert, ...shownChars.slice(to, shownTo)];
    out.splice(storedFrom, storedTo - storedFrom, ...replacement);
    lastFrom = storedFrom;
  }
  return out.join("");
}

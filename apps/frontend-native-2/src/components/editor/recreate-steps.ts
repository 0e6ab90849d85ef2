import { Fragment, Mark, Slice, type Node as ProseMirrorNode } from "@tiptap/pm/model";
import { AddMarkStep, RemoveMarkStep, ReplaceStep, Transform, type Step } from "@tiptap/pm/transform";
import { diff } from "fast-myers-diff";

/**
 * The steps that turn `from` into `to`: one replacement per stretch where the two documents
 * differ, found block by block and, inside a text block changed in place, character by
 * character. So everything between two changes (and a caret there) keeps its place, even
 * when another device changed text both before and after it. No steps when the documents
 * are equal.
 */
export function recreateSteps(from: ProseMirrorNode, to: ProseMirrorNode): Step[] {
  if (from.content.findDiffStart(to.content) === null) return [];
  const steps: Step[] = [];
  diffChildren(from, to, 0, steps);
  // The fine steps are checked against the wanted document; should they ever not give it, one replacement does.
  const transform = new Transform(from);
  for (const step of steps) {
    if (transform.maybeStep(step).failed) return [wholeRangeStep(from, to)];
  }
  return transform.doc.eq(to) ? steps : [wholeRangeStep(from, to)];
}

/**
 * Steps for the children of `a` (whose content starts at `start`) to become those of `b`,
 * the last change first, so that the positions of the earlier ones still hold.
 */
function diffChildren(a: ProseMirrorNode, b: ProseMirrorNode, start: number, steps: Step[]): void {
  const offsetsA = childOffsets(a);
  const offsetsB = childOffsets(b);
  const hunks = [...diff(childList(a), childList(b), inRange((i, j) => a.child(i).eq(b.child(j))))];
  for (const [fromStart, fromEnd, toStart, toEnd] of hunks.reverse()) {
    if (fromEnd - fromStart === 1 && toEnd - toStart === 1) {
      const before = a.child(fromStart);
      const after = b.child(toStart);
      if (before.sameMarkup(after) && !before.isLeaf) {
        if (before.isTextblock) diffInline(before, after, start + offsetsA[fromStart]! + 1, steps);
        else diffChildren(before, after, start + offsetsA[fromStart]! + 1, steps);
        continue;
      }
    }
    const [fromA, toA, fromB, toB] = narrowed(a, b, offsetsA[fromStart]!, offsetsA[fromEnd]!, offsetsB[toStart]!, offsetsB[toEnd]!);
    steps.push(new ReplaceStep(start + fromA, start + toA, b.slice(fromB, toB)));
  }
}

/**
 * A comparison for the difference that answers "differ" for a position before the start:
 * it asks for one (-1) while trimming the common end when a side is empty (an empty
 * paragraph that gets text, or loses its own).
 */
const inRange = (equal: (i: number, j: number) => boolean) => (i: number, j: number) => i >= 0 && j >= 0 && equal(i, j);

/** Where each child of `node` starts in its content, and (last) where the content ends. */
function childOffsets(node: ProseMirrorNode): number[] {
  const offsets = [0];
  node.forEach((child) => offsets.push(offsets.at(-1)! + child.nodeSize));
  return offsets;
}

/**
 * The range a..b of the content of `a` that differs from the range of `b`, narrowed to
 * where they really differ (a block split in two changes two positions, not two blocks).
 */
function narrowed(a: ProseMirrorNode, b: ProseMirrorNode, fromA: number, toA: number, fromB: number, toB: number): [number, number, number, number] {
  if (fromA === toA || fromB === toB) return [fromA, toA, fromB, toB];
  const partA = a.content.cut(fromA, toA);
  const partB = b.content.cut(fromB, toB);
  const start = partA.findDiffStart(partB);
  const end = partA.findDiffEnd(partB);
  if (start === null || end === null) return [fromA, toA, fromB, toB];
  let { a: endA, b: endB } = end;
  // Repeated content can make the common tail overlap the common head.
  const overlap = start - Math.min(endA, endB);
  if (overlap > 0) {
    endA += overlap;
    endB += overlap;
  }
  return [fromA + start, fromA + endA, fromB + start, fromB + endB];
}

/** A node's children as a list the difference can index. */
function childList(node: ProseMirrorNode): ProseMirrorNode[] {
  const children: ProseMirrorNode[] = [];
  node.forEach((child) => children.push(child));
  return children;
}

/** One position of inline content: a code unit of text with its marks, or an inline leaf. */
interface InlineUnit {
  text?: string;
  node?: ProseMirrorNode;
  marks: readonly Mark[];
}

function inlineUnits(block: ProseMirrorNode): InlineUnit[] {
  const units: InlineUnit[] = [];
  block.forEach((child) => {
    if (!child.isText) units.push({ node: child, marks: child.marks });
    else for (let i = 0; i < child.text!.length; i++) units.push({ text: child.text![i], marks: child.marks });
  });
  return units;
}

const sameUnit = (x: InlineUnit, y: InlineUnit) =>
  (x.text !== undefined ? x.text === y.text : y.node !== undefined && x.node!.eq(y.node)) && Mark.sameSet(x.marks, y.marks);

/**
 * Steps for the inline content of text block `a` (content at `start`) to become that of `b`,
 * last change first. Text whose characters stay and whose marks change gets mark steps, so
 * a caret inside it stays where it was.
 */
function diffInline(a: ProseMirrorNode, b: ProseMirrorNode, start: number, steps: Step[]): void {
  const x = inlineUnits(a);
  const y = inlineUnits(b);
  const hunks = [...diff(x, y, inRange((i, j) => sameUnit(x[i]!, y[j]!)))];
  for (const [fromStart, fromEnd, toStart, toEnd] of hunks.reverse()) {
    const length = fromEnd - fromStart;
    const sameText =
      length === toEnd - toStart && x.slice(fromStart, fromEnd).every((unit, i) => unit.text !== undefined && unit.text === y[toStart + i]!.text);
    if (!sameText) {
      steps.push(new ReplaceStep(start + fromStart, start + fromEnd, b.slice(toStart, toEnd)));
      continue;
    }
    for (let i = 0; i < length; i++) {
      const pos = start + fromStart + i;
      const had = x[fromStart + i]!.marks;
      const wants = y[toStart + i]!.marks;
      for (const mark of had) if (!mark.isInSet(wants)) steps.push(new RemoveMarkStep(pos, pos + 1, mark));
      for (const mark of wants) if (!mark.isInSet(had)) steps.push(new AddMarkStep(pos, pos + 1, mark));
    }
  }
}

/** One replacement of the range where the two documents differ. */
function wholeRangeStep(from: ProseMirrorNode, to: ProseMirrorNode): Step {
  const start = from.content.findDiffStart(to.content)!;
  let { a: endFrom, b: endTo } = from.content.findDiffEnd(to.content)!;
  // Repeated content can make the common tail overlap the common head; the
  // changed range then starts at `start` and both ends move forward.
  const overlap = start - Math.min(endFrom, endTo);
  if (overlap > 0) {
    endFrom += overlap;
    endTo += overlap;
  }
  return new ReplaceStep(start, endFrom, to.slice(start, endTo));
}

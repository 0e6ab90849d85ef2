import type { Node as ProseMirrorNode } from "@tiptap/pm/model";
import { ReplaceStep, type Step } from "@tiptap/pm/transform";

/**
 * The steps that turn `from` into `to`: one replacement of the range where the
 * two documents differ, so everything before and after it (and a selection
 * there) keeps its place. No steps when the documents are equal.
 */
export function recreateSteps(from: ProseMirrorNode, to: ProseMirrorNode): Step[] {
  const start = from.content.findDiffStart(to.content);
  if (start === null) return [];
  const end = from.content.findDiffEnd(to.content);
  if (end === null) return [];
  let { a: endFrom, b: endTo } = end;
  // Repeated content can make the common tail overlap the common head; the
  // changed range then starts at `start` and both ends move forward.
  const overlap = start - Math.min(endFrom, endTo);
  if (overlap > 0) {
    endFrom += overlap;
    endTo += overlap;
  }
  return [new ReplaceStep(start, endFrom, to.slice(start, endTo))];
}

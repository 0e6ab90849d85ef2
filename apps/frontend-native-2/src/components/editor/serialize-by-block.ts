import { serializeStoredHtml } from "@sundew/shared-tiptap";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";

/** The stored HTML of documents, block by block, remembering each block's HTML. */
export interface BlockSerializer {
  (doc: ProseMirrorNode): string;
  /**
   * Serialises blocks of `doc` not seen before, ahead of the first write: one,
   * then more while `hasTime()` holds. Returns whether every block is done.
   */
  prepare(doc: ProseMirrorNode, hasTime: () => boolean): boolean;
  /**
   * Where document position `pos` falls in the stored HTML of `doc` (after the text before
   * it, before the closing tags around it), in UTF-16 code units.
   */
  offsetOf(doc: ProseMirrorNode, pos: number): number;
  /** The first position inside a text block of `doc` that `offsetOf` puts at `offset`; none when no such position is there. */
  positionOf(doc: ProseMirrorNode, offset: number): number | undefined;
}

// Text never holds a raw "<", so closing tags at the very end of a serialised piece are markup.
const TRAILING_CLOSING_TAGS = /(?:<\/[a-zA-Z0-9-]+>)+$/;

/**
 * The stored HTML of a document, serialising only blocks not seen before.
 * Top-level blocks are written one after another with nothing between them,
 * and a transaction keeps every block it doesn't touch as the same node, so
 * a keystroke re-serialises one block whatever the note's length.
 */
export function createBlockSerializer(): BlockSerializer {
  const blocks = new WeakMap<ProseMirrorNode, string>();
  const htmlOf = (doc: ProseMirrorNode, block: ProseMirrorNode): string => {
    let stored = blocks.get(block);
    if (stored === undefined) {
      stored = serializeStoredHtml(doc.type.create(doc.attrs, block));
      blocks.set(block, stored);
    }
    return stored;
  };
  const serialize = (doc: ProseMirrorNode): string => {
    const parts: string[] = [];
    doc.forEach((block) => parts.push(htmlOf(doc, block)));
    // A document with no blocks at all is stored the way the schema writes it.
    // Joined at once: the writer compares the text as a whole, which a string built piece by piece must first copy.
    return doc.childCount === 0 ? serializeStoredHtml(doc) : parts.join("");
  };
  const prepare = (doc: ProseMirrorNode, hasTime: () => boolean): boolean => {
    let done = 0;
    for (let i = 0; i < doc.childCount; i++) {
      const block = doc.child(i);
      if (blocks.has(block)) continue;
      // At least one block each time, so that preparing always moves on.
      if (done > 0 && !hasTime()) return false;
      htmlOf(doc, block);
      done += 1;
    }
    return true;
  };
  const offsetOf = (doc: ProseMirrorNode, pos: number): number => {
    let offset = 0;
    let start = 0;
    for (let i = 0; i < doc.childCount; i++) {
      const block = doc.child(i);
      const end = start + block.nodeSize;
      if (pos < end || i === doc.childCount - 1) {
        const inside = Math.max(0, Math.min(pos - start - 1, block.content.size));
        const head = serializeStoredHtml(doc.type.create(doc.attrs, block.cut(0, inside)));
        return offset + head.replace(TRAILING_CLOSING_TAGS, "").length;
      }
      offset += htmlOf(doc, block).length;
      start = end;
    }
    return offset;
  };
  const positionOf = (doc: ProseMirrorNode, offset: number): number | undefined => {
    let blockOffset = 0;
    let start = 0;
    for (let i = 0; i < doc.childCount; i++) {
      const block = doc.child(i);
      const length = htmlOf(doc, block).length;
      if (offset <= blockOffset + length) {
        // Positions inside one block: offsetOf grows with the position, so the first one found by halves.
        let low = start + 1;
        let high = start + 1 + block.content.size;
        while (low < high) {
          const middle = (low + high) >> 1;
          if (offsetOf(doc, middle) < offset) low = middle + 1;
          else high = middle;
        }
        return offsetOf(doc, low) === offset && doc.resolve(low).parent.inlineContent ? low : undefined;
      }
      blockOffset += length;
      start += block.nodeSize;
    }
    return undefined;
  };
  return Object.assign(serialize, { prepare, offsetOf, positionOf });
}

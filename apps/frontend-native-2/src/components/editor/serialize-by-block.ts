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
}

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
  return Object.assign(serialize, { prepare });
}

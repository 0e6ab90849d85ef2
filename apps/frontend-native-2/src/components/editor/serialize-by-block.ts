import { serializeStoredHtml } from "@sundew/shared-tiptap";
import type { Node as ProseMirrorNode } from "@tiptap/pm/model";

/**
 * The stored HTML of a document, serialising only blocks not seen before.
 * Top-level blocks are written one after another with nothing between them,
 * and a transaction keeps every block it doesn't touch as the same node, so
 * a keystroke re-serialises one block whatever the note's length.
 */
export function createBlockSerializer(): (doc: ProseMirrorNode) => string {
  const blocks = new WeakMap<ProseMirrorNode, string>();
  return (doc) => {
    const parts: string[] = [];
    doc.forEach((block) => {
      let stored = blocks.get(block);
      if (stored === undefined) {
        stored = serializeStoredHtml(doc.type.create(doc.attrs, block));
        blocks.set(block, stored);
      }
      parts.push(stored);
    });
    // A document with no blocks at all is stored the way the schema writes it.
    // Joined at once: the writer compares the text as a whole, which a string built piece by piece must first copy.
    return doc.childCount === 0 ? serializeStoredHtml(doc) : parts.join("");
  };
}

import render from "dom-serializer";
import { parseDocument } from "htmlparser2";
import type { AnyNode, Document, Element } from "domhandler";

function isElement(node: AnyNode): node is Element {
  return node.type === "tag" || node.type === "script" || node.type === "style";
}

/**
 * Removes non-empty "style" attributes from ordinary elements and the sheet
 * text of "style" elements, recursing through ordinary elements.
 */
export function dropStyleAttributes(node: AnyNode | Document): void {
  if (node.type === "root") {
    for (const child of node.children) dropStyleAttributes(child);
    return;
  }
  if (!isElement(node)) return;
  if (node.type === "style") {
    node.children = [];
    return;
  }
  if (node.type === "script") return;
  if (node.attribs.style) delete node.attribs.style;
  for (const child of node.children) dropStyleAttributes(child);
}

/** Pasted HTML without its inline styles and style sheets. */
export function removeInlineStyles(html: string): string {
  const doc = parseDocument(html);
  dropStyleAttributes(doc);
  return render(doc);
}

import { getSchema } from "@tiptap/core";
import { DOMParser as ProseMirrorDOMParser, DOMSerializer, type Node as ProseMirrorNode, type Schema } from "@tiptap/pm/model";
import { getRichEditorExtensions } from "./rich-editor-extensions.ts";

/** The DOM a conversion uses; the page's own by default (pass one on a server). */
export interface StoredHtmlEnvironment {
  document?: Document;
}

// XML serialisation declares the HTML namespace on each top-level element; the stored form has none.
const TOP_LEVEL_NAMESPACE = /^(<[^\s/>]+) xmlns="http:\/\/www\.w3\.org\/1999\/xhtml"/;

function domOf(environment: StoredHtmlEnvironment | undefined): Document {
  const document = environment?.document ?? globalThis.document;
  if (!document) throw new Error("No DOM document available for stored HTML");
  return document;
}

/**
 * The stored form of a document: its blocks rendered by the schema and
 * XML-serialised one after another, with no wrapper and nothing between them.
 * An empty document is `<p></p>`.
 */
export function serializeStoredHtml(doc: ProseMirrorNode, environment?: StoredHtmlEnvironment): string {
  const document = domOf(environment);
  const fragment = DOMSerializer.fromSchema(doc.type.schema).serializeFragment(doc.content, { document });
  const XmlSerializer = document.defaultView?.XMLSerializer ?? globalThis.XMLSerializer;
  const serializer = new XmlSerializer();
  let html = "";
  for (const child of Array.from(fragment.childNodes)) {
    html += serializer.serializeToString(child).replace(TOP_LEVEL_NAMESPACE, "$1");
  }
  return html;
}

const ONLY_WHITESPACE = /^[ \t\n\f\r]*$/;
const TEXT_NODE = 3;
/** Elements whose children are blocks: whitespace directly inside them is layout, not text. */
const BLOCK_CONTAINERS = new Set([
  "BODY", "UL", "OL", "LI", "BLOCKQUOTE", "DIV", "LABEL", "SECTION", "ARTICLE", "ASIDE", "HEADER", "FOOTER",
  "NAV", "MAIN", "FIGURE", "DL", "DD", "DT", "TABLE", "THEAD", "TBODY", "TFOOT", "TR", "TD", "TH",
]);

/** Removes whitespace-only text that sits between blocks; every other text node is left exactly as it is. */
function dropLayoutWhitespace(node: Node): void {
  for (let child = node.firstChild; child; ) {
    const next = child.nextSibling;
    if (child.nodeType === TEXT_NODE) {
      if (BLOCK_CONTAINERS.has(node.nodeName) && ONLY_WHITESPACE.test(child.nodeValue!)) node.removeChild(child);
    } else if (child.nodeName !== "PRE") dropLayoutWhitespace(child);
    child = next;
  }
}

/**
 * Reads a stored value (parsed as an HTML document) into a document of `schema`.
 * Text keeps every whitespace character as stored, runs of spaces, tabs and
 * line ends included, so that a value read and written back is the same
 * string: a keystroke then changes only what was typed, never the spaces
 * another device typed. Whitespace between blocks is not text and is left out.
 */
export function parseStoredHtml(html: string, schema: Schema, environment?: StoredHtmlEnvironment): ProseMirrorNode {
  const document = domOf(environment);
  const HtmlParser = document.defaultView?.DOMParser ?? globalThis.DOMParser;
  const parsed = new HtmlParser().parseFromString(html, "text/html");
  dropLayoutWhitespace(parsed.body);
  return ProseMirrorDOMParser.fromSchema(schema).parse(parsed.body, { preserveWhitespace: "full" });
}

let richTextSchema: Schema | undefined;

/** The rich-text schema alone, for reading and writing stored values without an editor. */
export function getRichTextSchema(): Schema {
  richTextSchema ??= getSchema(
    getRichEditorExtensions({
      // Views and upload callbacks never take part in the schema.
      fileUpload: { uploadFile: () => Promise.reject(new Error("No upload here")), fileDisplay: () => null, onFileUploadKey: () => {} },
      link: { linkRenderer: () => null },
    }),
  );
  return richTextSchema;
}

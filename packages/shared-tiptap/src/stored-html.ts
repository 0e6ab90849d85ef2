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

const WHITESPACE_RUN = /[ \t\n\f\r]+/g;
const TEXT_NODE = 3;

/** Collapses each run of ASCII whitespace in the text under `node` to one space, leaving "pre" as it is. */
function collapseWhitespace(node: Node): void {
  for (let child = node.firstChild; child; child = child.nextSibling) {
    if (child.nodeType === TEXT_NODE) child.nodeValue = child.nodeValue!.replace(WHITESPACE_RUN, " ");
    else if (child.nodeName !== "PRE") collapseWhitespace(child);
  }
}

/**
 * Reads a stored value (parsed as an HTML document) into a document of `schema`.
 * Runs of whitespace collapse to one space outside code blocks; a space at the
 * start or end of a block stays, as the editor that wrote it held it, so that a
 * value read and written back keeps every character another device typed.
 * Whitespace between blocks is not text and is left out.
 */
export function parseStoredHtml(html: string, schema: Schema, environment?: StoredHtmlEnvironment): ProseMirrorNode {
  const document = domOf(environment);
  const HtmlParser = document.defaultView?.DOMParser ?? globalThis.DOMParser;
  const parsed = new HtmlParser().parseFromString(html, "text/html");
  collapseWhitespace(parsed.body);
  return ProseMirrorDOMParser.fromSchema(schema).parse(parsed.body, { preserveWhitespace: true });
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

import { Extension } from "@tiptap/core";
import type { Node as ProseMirrorNode, NodeType } from "@tiptap/pm/model";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { find } from "linkifyjs";
import { isAllowedUri } from "../allowed-uri.ts";

/** "[title](target)": bracketed text, then a target in parentheses. */
const MARKDOWN_LINK = /\[([^\]]+)\]\(([^)]+)\)/g;

interface MarkdownLinkMatch {
  from: number;
  to: number;
  href: string;
  title: string;
}

/** Every markdown link of a document whose target holds a web address, in document order. */
export function findMarkdownLinks(doc: ProseMirrorNode): MarkdownLinkMatch[] {
  const matches: MarkdownLinkMatch[] = [];
  doc.descendants((node, pos) => {
    if (!node.isText || !node.text) return;
    for (const match of node.text.matchAll(MARKDOWN_LINK)) {
      const [whole, title, target] = match;
      const link = find(target, { defaultProtocol: "https" })[0];
      // A refused scheme (linkify finds "file:" addresses) stays text like a target without an address.
      if (!link || !isAllowedUri(link.href)) continue;
      const from = pos + match.index;
      matches.push({ from, to: from + whole.length, href: link.href, title });
    }
  });
  return matches;
}

/** Replaces every markdown link of the new document by a link node; null when there is none. */
export function replaceMarkdownLinks(tr: Transaction, linkType: NodeType): Transaction | null {
  const matches = findMarkdownLinks(tr.doc);
  if (matches.length === 0) return null;
  // Last to first, so each replacement leaves the earlier positions valid.
  for (const match of matches.reverse()) {
    tr.replaceWith(match.from, match.to, linkType.create({ href: match.href, title: match.title }));
  }
  // A match the schema cannot hold a link in (inside a code block) may leave nothing changed.
  return tr.docChanged ? tr : null;
}

export const markdownLinkPluginKey = new PluginKey("markdownLink");

/**
 * Turns markdown link syntax into link nodes after every change of the
 * document, whether typed, pasted or received from another device.
 */
export const markdownLink = Extension.create({
  name: "markdownLink",

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: markdownLinkPluginKey,
        appendTransaction: (transactions, _oldState, newState) => {
          if (!transactions.some((tr) => tr.docChanged)) return null;
          const linkType = newState.schema.nodes.link;
          if (!linkType) return null;
          return replaceMarkdownLinks(newState.tr, linkType);
        },
      }),
    ];
  },
});

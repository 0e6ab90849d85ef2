import { Extension } from "@tiptap/core";
import type { Node as ProseMirrorNode, NodeType } from "@tiptap/pm/model";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { find } from "linkifyjs";
import { isAllowedUri } from "../allowed-uri.ts";
import { isFromJazz } from "../remote-change.ts";

/** "[title](target)": bracketed text, then a target in parentheses. */
const MARKDOWN_LINK = /\[([^\]]+)\]\(([^)]+)\)/g;

interface MarkdownLinkMatch {
  from: number;
  to: number;
  href: string;
  title: string;
}

/** A stretch of the document, in its positions. */
export interface DocRange {
  from: number;
  to: number;
}

/** Text that is code (in a code block or under the code mark) is never rewritten. */
function isCodeText(text: ProseMirrorNode, parent: ProseMirrorNode): boolean {
  return parent.type.spec.code === true || text.marks.some((mark) => mark.type.spec.code === true);
}

function matchesInTextblock(block: ProseMirrorNode, blockPos: number, into: MarkdownLinkMatch[]): void {
  if (block.type.spec.code) return;
  block.forEach((child, offset) => {
    if (!child.isText || !child.text || isCodeText(child, block)) return;
    for (const match of child.text.matchAll(MARKDOWN_LINK)) {
      const [whole, title, target] = match;
      const link = find(target, { defaultProtocol: "https" })[0];
      // A refused scheme (linkify finds "file:" addresses) stays text like a target without an address.
      if (!link || !isAllowedUri(link.href)) continue;
      const from = blockPos + 1 + offset + match.index;
      into.push({ from, to: from + whole.length, href: link.href, title });
    }
  });
}

/**
 * The markdown links whose target holds a web address, in document order:
 * in the text blocks that touch `ranges`, or in the whole document without
 * them. Code blocks and code-marked text are skipped.
 */
export function findMarkdownLinks(doc: ProseMirrorNode, ranges?: readonly DocRange[]): MarkdownLinkMatch[] {
  const blocks = new Map<number, ProseMirrorNode>();
  const collect = (node: ProseMirrorNode, pos: number) => {
    if (!node.isTextblock) return true;
    blocks.set(pos, node);
    return false;
  };
  if (ranges) {
    for (const { from, to } of ranges) {
      doc.nodesBetween(Math.max(0, from - 1), Math.min(doc.content.size, to + 1), collect);
    }
  } else {
    doc.descendants(collect);
  }
  const matches: MarkdownLinkMatch[] = [];
  for (const pos of [...blocks.keys()].sort((a, b) => a - b)) matchesInTextblock(blocks.get(pos)!, pos, matches);
  return matches;
}

/** Replaces the markdown links found in `ranges` (everywhere without them) by link nodes; null when none. */
export function replaceMarkdownLinks(tr: Transaction, linkType: NodeType, ranges?: readonly DocRange[]): Transaction | null {
  const matches = findMarkdownLinks(tr.doc, ranges);
  if (matches.length === 0) return null;
  // Last to first, so each replacement leaves the earlier positions valid.
  for (const match of matches.reverse()) {
    tr.replaceWith(match.from, match.to, linkType.create({ href: match.href, title: match.title }));
  }
  return tr.docChanged ? tr : null;
}

/**
 * Where the local transactions of a batch changed the document, in the
 * positions of the batch's final document. Changes that came from another
 * device are left out: that device converted its own text already.
 */
export function locallyChangedRanges(transactions: readonly Transaction[]): DocRange[] {
  let ranges: DocRange[] = [];
  for (const tr of transactions) {
    if (!tr.docChanged) continue;
    ranges = ranges.map(({ from, to }) => ({ from: tr.mapping.map(from, -1), to: tr.mapping.map(to, 1) }));
    if (isFromJazz(tr)) continue;
    tr.mapping.maps.forEach((map, index) => {
      const rest = tr.mapping.slice(index + 1);
      map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
        ranges.push({ from: rest.map(newStart, -1), to: rest.map(newEnd, 1) });
      });
    });
  }
  return ranges;
}

export const markdownLinkPluginKey = new PluginKey("markdownLink");

/**
 * Turns markdown link syntax into link nodes where this editor's own changes
 * (typing, pasting) touched the document. Its plugin comes before the link
 * node's paste rule, so a pasted markdown link becomes one link before the
 * paste rule looks for addresses.
 */
export const markdownLink = Extension.create({
  name: "markdownLink",

  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: markdownLinkPluginKey,
        appendTransaction: (transactions, _oldState, newState) => {
          const ranges = locallyChangedRanges(transactions);
          if (ranges.length === 0) return null;
          const linkType = newState.schema.nodes.link;
          if (!linkType) return null;
          return replaceMarkdownLinks(newState.tr, linkType, ranges);
        },
      }),
    ];
  },
});

import { nodePasteRule, type PasteRuleMatch } from "@tiptap/core";
import type { NodeType } from "@tiptap/pm/model";
import { find } from "linkifyjs";
import { isAllowedUri } from "../allowed-uri.ts";

/** What a found web address becomes: the attributes of a new link node. */
interface PastedLinkData {
  href: string;
  title: string;
  description: string;
}

/** The href's host name; the text as pasted when the href has no host (an e-mail address) or does not parse. */
function titleFor(href: string, matchedText: string): string {
  try {
    return new URL(href).hostname || matchedText;
  } catch {
    return matchedText;
  }
}

/**
 * Finds the web addresses, bare domain names and e-mail addresses of a pasted
 * text. An address written as the target of a markdown link ("](" before it)
 * is left to the markdown-link rule.
 */
export function findPastedLinks(text: string): PasteRuleMatch[] {
  return find(text, { defaultProtocol: "https" })
    .filter((link) => text.slice(Math.max(0, link.start - 2), link.start) !== "](")
    .map((link) => {
      const data: PastedLinkData = { href: link.href, title: titleFor(link.href, link.value), description: "" };
      return { text: link.value, index: link.start, data };
    });
}

/** The paste rule that turns addresses in pasted text into link nodes. */
export function linkPasteRule(type: NodeType) {
  return nodePasteRule({
    find: findPastedLinks,
    type,
    getAttributes: (match) => {
      const data = match.data as PastedLinkData;
      return {
        href: isAllowedUri(data.href) ? data.href : null,
        title: data.title,
        description: data.description,
      };
    },
  });
}

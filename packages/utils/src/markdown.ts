import { lexer, type Token } from "marked";
import TurndownService from "turndown";
import { logger } from "./logger.ts";

const NO_TITLE = "<Note>";
const PREVIEW_LENGTH = 100;

const turndown = new TurndownService({ headingStyle: "atx" });

/** Markdown of stored note HTML (turndown with ATX headings, defaults otherwise). */
export function htmlToMd(html: string): string {
  return turndown.turndown(html);
}

/**
 * What the warnings carry instead of the note itself: note text must not
 * reach the log sinks (and through them the crash reports).
 */
function describeForLog(mdStr: string, tokens: Token[]) {
  return { mdLength: mdStr.length, tokenTypes: tokens.map((t) => t.type) };
}

function titleFromParagraph(p: string): string | null {
  const cut = p.search(/[.?!:;,]/);
  const head = cut < 0 ? p : p.slice(0, cut);
  if (head.length > 0 && head.length < 50) return head;

  const space = p.indexOf(" ", 40);
  if (space >= 0 && space < 60) return p.slice(0, space);

  const first = p.slice(0, 60);
  const lastSpace = first.lastIndexOf(" ");
  const part = lastSpace >= 0 ? first.slice(0, lastSpace) : first;
  return part.length > 5 ? part : null;
}

/** The note's title: its first level-1 heading, else a cut of its first paragraph. */
export function titleForMd(mdStr: string): string {
  const tokens = lexer(mdStr);
  const h1 = tokens.find((t) => t.type === "heading" && t.depth === 1);
  if (h1) return (h1 as Token & { text: string }).text.trim();

  const paragraph = tokens.find((t) => t.type === "paragraph");
  if (paragraph) {
    const title = titleFromParagraph((paragraph as Token & { text: string }).text);
    if (title !== null) return title;
  }
  logger().warn("Could not figure out a title", describeForLog(mdStr, tokens));
  return NO_TITLE;
}

/** Up to 100 characters of the note's first paragraph (or heading). */
export function previewForMd(mdStr: string): string {
  const tokens = lexer(mdStr);
  const paragraph = tokens.find((t) => t.type === "paragraph");
  if (paragraph) {
    const text = (paragraph as Token & { text: string }).text;
    return text.length > PREVIEW_LENGTH ? `${text.slice(0, PREVIEW_LENGTH)}...` : text;
  }
  const heading = tokens.find((t) => t.type === "heading");
  if (heading) return (heading as Token & { text: string }).text.slice(0, PREVIEW_LENGTH);

  logger().warn("Could not figure out a preview paragraph", describeForLog(mdStr, tokens));
  return mdStr.slice(0, PREVIEW_LENGTH);
}

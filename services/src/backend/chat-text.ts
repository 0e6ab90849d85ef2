const BLOCK_END = /<\/(p|h[1-6]|li|pre|blockquote|div)>|<br\s*\/?>/gi;

const ENTITIES: Record<string, string> = { "&nbsp;": " ", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&#39;": "'", "&amp;": "&" };

/** The visible text of stored HTML, one line per block. */
export function plainTextOfHtml(html: string): string {
  return html
    .replace(BLOCK_END, "\n")
    .replace(/<[^>]*>/g, "")
    .replace(/&(nbsp|lt|gt|quot|#39|amp);/g, (entity) => ENTITIES[entity] ?? entity)
    .split("\n")
    .map((l) => l.trim())
    .filter(Boolean)
    .join("\n");
}

/**
 * The words of a text as search compares them: letters and digits only, lower case, accents removed, so
 * "Café" and "cafe" are one word and "economy" never holds "my".
 */
export function wordsOf(text: string): string[] {
  return text.normalize("NFD").replace(/\p{M}+/gu, "").toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? [];
}

export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;").replace(/'/g, "&#39;");
}

/** Text shown inside a markdown link label or list item: brackets and markup characters lose their meaning. */
export function escapeMarkdown(text: string): string {
  return text.replace(/[\\`*_[\]<>#|]/g, (c) => `\\${c}`);
}

const ALLOWED_TAG = /^<(\/?)(h[1-6]|p|ul|ol|li|em|strong|s|pre|code)(\s[^>]*)?>$/i;
const LANGUAGE_CLASS = /^\s*class=(["'])(language-[\w+#.-]+)\1\s*$/i;

/**
 * HTML for a new record, kept to the note document's subset: headings, paragraphs, lists, emphasis,
 * strong, strike-through and code blocks with a language class. Every other tag is dropped (script and
 * style with their content), every attribute but the code language goes, and stray angle brackets are
 * escaped, so HTML from a language model cannot carry markup of its own into the workspace.
 */
export function sanitizeRecordHtml(html: string): string {
  const withoutCode = html.replace(/<(script|style|iframe|object|template)\b[\s\S]*?<\/\1\s*>/gi, "");
  let out = "";
  let last = 0;
  for (const match of withoutCode.matchAll(/<\/?[A-Za-z!][^<>]*>/g)) {
    out += withoutCode.slice(last, match.index).replace(/</g, "&lt;").replace(/>/g, "&gt;");
    last = match.index + match[0].length;
    const tag = ALLOWED_TAG.exec(match[0]);
    if (!tag) continue;
    const [, closing, name, attributes] = tag;
    const lower = name.toLowerCase();
    const language = !closing && lower === "code" && attributes ? LANGUAGE_CLASS.exec(attributes)?.[2] : undefined;
    out += `<${closing}${lower}${language ? ` class="${language}"` : ""}>`;
  }
  out += withoutCode.slice(last).replace(/</g, "&lt;").replace(/>/g, "&gt;");
  return out;
}

/** The attributes a `link` node holds; every one may be null. */
export interface LinkAttributes {
  href: string | null;
  title: string | null;
  description: string | null;
}

/** A link's attributes with the fall-backs used for display and storage. */
export interface ParsedLinkAttributes {
  href?: string;
  title: string;
  description: string;
}

function nonEmptyText(value: unknown): string | undefined {
  if (value === null || value === undefined) return undefined;
  const text = String(value);
  return text === "" ? undefined : text;
}

function hostNameOf(href: string): string {
  try {
    return new URL(href).hostname;
  } catch {
    return "unknown link";
  }
}

/**
 * Reads a link node's attributes the way the stored anchor and the on-screen
 * view show them: a missing title falls back to the href's host name.
 */
export function parseAttributes(attrs: Partial<Record<keyof LinkAttributes, unknown>>): ParsedLinkAttributes {
  const href = nonEmptyText(attrs.href);
  // Both fall-back texts are shown to users and stored as anchor text as they are.
  const title = nonEmptyText(attrs.title) ?? (href === undefined ? "unkown link" : hostNameOf(href));
  const description = nonEmptyText(attrs.description) ?? "";
  return href === undefined ? { title, description } : { href, title, description };
}

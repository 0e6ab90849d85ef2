import { isAllowedUri as tiptapIsAllowedUri } from "@tiptap/extension-link";

/**
 * Whether an href may be stored and followed: Tiptap's link check with no
 * extra schemes, so "javascript:", "data:" and the like are refused. An empty
 * href counts as allowed; callers that need an address check for it too.
 */
export function isAllowedUri(href: string | null | undefined): boolean {
  return Boolean(tiptapIsAllowedUri(href ?? undefined));
}

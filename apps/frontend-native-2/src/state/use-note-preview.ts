import { Entry } from "@sundew/jazz-schema";
import { htmlToMd, previewForMd, titleForMd } from "@sundew/utils";
import { useCoState } from "jazz-tools/react";

/** Only this much of a note's HTML is read for its title and preview. */
export const PREVIEW_HTML_LENGTH = 260;

/** [title, preview] derived from the start of a note's HTML; [null, null] when there is nothing to show. */
export function notePreviewFromHtml(html: string | null): [string, string] | [null, null] {
  if (!html) return [null, null];
  const md = htmlToMd(html);
  if (!md) return [null, null];
  return [titleForMd(md), previewForMd(md)];
}

/** Title and preview of a note; [null, null] while it loads, when deleted or empty. */
export function useNotePreview(noteId: string) {
  const html = useCoState(Entry, noteId, {
    resolve: { text: true },
    select: (note) => (note.$isLoaded && !note.deleted ? note.text.toString().slice(0, PREVIEW_HTML_LENGTH) : null),
  });
  return notePreviewFromHtml(html);
}

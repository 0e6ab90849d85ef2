import { useEffect, useState } from "react";

/**
 * The open note's editor loads before the notes list reads its notes: both read from the same local store on
 * the page's one script thread, and the note is what the user is about to type into (with a large workspace the
 * list's first page of cards is several hundred store reads). The list waits until the note's editor has been
 * created, or `waitMs` at most, so a note that does not load cannot keep the list empty; once open, the list
 * never waits again in this page.
 */
export function createOpenNoteFirst(waitMs: number) {
  let open = false;
  const waiting = new Set<() => void>();

  function openList(): void {
    if (open) return;
    open = true;
    for (const listener of waiting) listener();
    waiting.clear();
  }

  /** Whether the list may read its notes now: it is open, or no note is open to wait for. */
  function useListMayLoad(noteOpen: boolean): boolean {
    const [mayLoad, setMayLoad] = useState(() => open || !noteOpen);
    useEffect(() => {
      if (mayLoad) return;
      if (open || !noteOpen) {
        setMayLoad(true);
        return;
      }
      const listener = () => setMayLoad(true);
      waiting.add(listener);
      const timer = setTimeout(openList, waitMs);
      return () => {
        waiting.delete(listener);
        clearTimeout(timer);
      };
    }, [mayLoad, noteOpen]);
    return mayLoad;
  }

  return { noteEditorCreated: openList, useListMayLoad };
}

/** How long the list waits at most for the open note's editor. */
export const LIST_WAIT_MS = 3_000;

export const { noteEditorCreated, useListMayLoad } = createOpenNoteFirst(LIST_WAIT_MS);

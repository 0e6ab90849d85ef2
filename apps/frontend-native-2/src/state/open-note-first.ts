import { useEffect, useState } from "react";

/**
 * The open note's editor loads before the workspace's lists: the notes list's cards, and the workspace's record
 * lists that its actions act on (every note of the workspace among them). They read from the same local store on
 * the page's one script thread as the note, and the note is what the user is about to type into: with a large
 * workspace the list's first page of cards is several hundred store reads, and the record lists grow with every
 * note. They wait until the note's editor has been created, or `waitMs` at most, so a note that does not load
 * cannot keep them waiting; once open, nothing waits again in this page.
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

  /** Settles once the lists may load: at once when they may, else when the editor is created or `waitMs` from now. */
  function whenListsMayLoad(): Promise<void> {
    if (open) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(openList, waitMs);
      waiting.add(() => {
        clearTimeout(timer);
        resolve();
      });
    });
  }

  return { noteEditorCreated: openList, useListMayLoad, whenListsMayLoad };
}

/** How long the lists wait at most for the open note's editor. */
export const LIST_WAIT_MS = 3_000;

export const { noteEditorCreated, useListMayLoad, whenListsMayLoad } = createOpenNoteFirst(LIST_WAIT_MS);

import { Entry } from "@sundew/jazz-schema";
import { roundToHours } from "@sundew/utils";
import { useCoState } from "jazz-tools/react";

export type NoteTimestamps = [createdAt: number | undefined, lastUpdatedAt: number | undefined];

/** Equal when created at the same time and last updated within the same hour. */
export function sameTimestampsToTheHour(a: NoteTimestamps | null, b: NoteTimestamps | null): boolean {
  if (a === null || b === null) return a === b;
  return a[0] === b[0] && roundToHours(a[1] ?? 0) === roundToHours(b[1] ?? 0);
}

/** [createdAt, lastUpdatedAt] of a note's text in milliseconds; re-renders at most once per hour of edits. */
export function useNoteTimestamps(noteId: string): NoteTimestamps | [null, null] {
  const timestamps = useCoState(Entry, noteId, {
    resolve: { text: true },
    select: (note): NoteTimestamps | null =>
      note.$isLoaded ? [note.text.$jazz.createdAt, note.text.$jazz.lastUpdatedAt] : null,
    equalityFn: sameTimestampsToTheHour,
  });
  return timestamps ?? [null, null];
}

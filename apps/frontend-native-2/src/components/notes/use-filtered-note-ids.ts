import { Entry, SundewWorkspace } from "@sundew/jazz-schema";
import type { MaybeLoaded } from "jazz-tools";
import { useCoState, useCoStates } from "jazz-tools/react";
import { useEffect, useMemo, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { useCurrentUser } from "@/state/use-current-user";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { filterNoteIds, filterOf, useNoteFilter, type ListedNote } from "./note-filter-store";

/**
 * Notes the listing reads at a time, newest first, while it looks for as many notes as the list
 * shows: a large workspace lists its first page without loading every note.
 */
export const NOTES_PER_SCAN = 100;

const sameIds = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((id, i) => id === b[i]);

/** A note of the scanned part that is still loading, or that will not load (it is skipped). */
const LOADING = "loading";
const SKIPPED = "skipped";
type ScannedNote = ListedNote | typeof LOADING | typeof SKIPPED;

// The tag lists are read only while the tag filter needs them.
const NOTE_ONLY = true;
const WITH_TAGS = { tags: { $each: { $onError: "catch" } } } as const;

/** What the listing reads of a note; `withTags` when its tag list was asked for. */
function scannedNote(note: MaybeLoaded<Entry>, withTags: boolean): ScannedNote {
  if (!note.$isLoaded) return note.$jazz.loadingState === "loading" ? LOADING : SKIPPED;
  const tags = withTags && note.tags.$isLoaded ? note.tags.flatMap((tag) => (tag ? [tag.$jazz.id] : [])) : [];
  return { id: note.$jazz.id, tagIds: tags, creatorClerkUserId: note.creatorClerkUserId };
}

function sameScanned(a: ScannedNote, b: ScannedNote): boolean {
  if (typeof a === "string" || typeof b === "string") return a === b;
  return a.id === b.id && a.creatorClerkUserId === b.creatorClerkUserId && sameIds(a.tagIds, b.tagIds);
}

const isListed = (note: ScannedNote): note is ListedNote => typeof note !== "string";

/** Ids of the workspace's notes in the list's order (newest first); null while the workspace loads. */
function useNoteIds(workspaceId: string): string[] | null {
  return useCoState(SundewWorkspace, workspaceId, {
    resolve: { notes: true },
    select: (workspace) => (workspace.$isLoaded ? Array.from(workspace.notes.$jazz.refs, (ref) => ref.id) : null),
    equalityFn: (a, b) => (a === null || b === null ? a === b : sameIds(a, b)),
  });
}

/**
 * Ids of the notes the current filter keeps, newest first: at least `wanted` of them when the
 * workspace has that many, read a slice of notes at a time; every one when `wanted` is Infinity.
 * Empty while the workspace loads.
 */
export function useFilteredNoteIds(wanted: number): string[] {
  const workspaceId = useCurrentWorkspaceId();
  const user = useCurrentUser();
  const filter = useWorkspaceNoteFilter(workspaceId);
  const noteIds = useNoteIds(workspaceId);
  const [scan, setScan] = useState({ workspaceId, count: NOTES_PER_SCAN });
  const scanned = scan.workspaceId === workspaceId ? scan.count : NOTES_PER_SCAN;
  const part = useMemo(() => (noteIds ?? []).slice(0, scanned), [noteIds, scanned]);
  const withTags = filter.tagIds !== null;
  const notes = useCoStates(Entry, part, {
    resolve: withTags ? WITH_TAGS : NOTE_ONLY,
    select: (note) => scannedNote(note, withTags),
    equalityFn: sameScanned,
  });
  const settled = noteIds !== null && !notes.includes(LOADING);
  const ids = useMemo(() => filterNoteIds(notes.filter(isListed), filter, user.id), [notes, filter, user.id]);
  const readMore = settled && ids.length < wanted && scanned < noteIds.length;

  useEffect(() => {
    if (readMore) setScan({ workspaceId, count: scanned + NOTES_PER_SCAN });
  }, [readMore, workspaceId, scanned]);

  return ids;
}

/** The note filter as the given workspace sees it. */
export function useWorkspaceNoteFilter(workspaceId: string) {
  return useNoteFilter(useShallow((state) => filterOf(state, workspaceId)));
}

import { create } from "zustand";

/** The notes list's filter; null fields filter nothing (members: only the current user's notes). */
export interface NoteFilter {
  /** Keep notes linked to at least one of these tags (object ids). */
  tagIds: string[] | null;
  /** Keep notes created by one of these users; null: only the current user's. */
  clerkUserIds: string[] | null;
}

export interface NoteFilterState extends NoteFilter {
  /** The workspace the filter was set in; another workspace sees an empty filter. */
  workspaceId: string | null;
  toggleTag(workspaceId: string, tagId: string): void;
  toggleClerkUser(workspaceId: string, clerkUserId: string): void;
  reset(): void;
}

export const EMPTY_FILTER: NoteFilter = { tagIds: null, clerkUserIds: null };

function toggled(list: string[] | null, id: string): string[] {
  if (list === null) return [id];
  return list.includes(id) ? list.filter((item) => item !== id) : [...list, id];
}

/**
 * The filter of the workspace being changed, empty when it was set in another workspace:
 * tag ids and members of one workspace mean nothing in the next.
 */
export function filterOf(state: NoteFilterState, workspaceId: string): NoteFilter {
  if (state.workspaceId !== workspaceId) return EMPTY_FILTER;
  return { tagIds: state.tagIds, clerkUserIds: state.clerkUserIds };
}

/** Whether both fields are null. */
export function isFilterEmpty(filter: NoteFilter): boolean {
  return filter.tagIds === null && filter.clerkUserIds === null;
}

/** The one in-memory note filter of the page. */
export const useNoteFilter = create<NoteFilterState>((set, get) => {
  const change = (workspaceId: string, field: keyof NoteFilter, id: string) => {
    const current = filterOf(get(), workspaceId);
    set({ ...current, workspaceId, [field]: toggled(current[field], id) });
  };
  return {
    ...EMPTY_FILTER,
    workspaceId: null,
    toggleTag: (workspaceId, tagId) => change(workspaceId, "tagIds", tagId),
    toggleClerkUser: (workspaceId, clerkUserId) => change(workspaceId, "clerkUserIds", clerkUserId),
    reset: () => set({ ...EMPTY_FILTER }),
  };
});

/** What the listing reads of a note. */
export interface ListedNote {
  id: string;
  tagIds: string[];
  creatorClerkUserId: string;
}

/** The ids of the notes the filter keeps, in the given order (newest first). */
export function filterNoteIds(notes: readonly ListedNote[], filter: NoteFilter, currentUserId: string): string[] {
  const { tagIds, clerkUserIds } = filter;
  return notes
    .filter((note) => tagIds === null || note.tagIds.some((id) => tagIds.includes(id)))
    .filter((note) =>
      clerkUserIds === null ? note.creatorClerkUserId === currentUserId : clerkUserIds.includes(note.creatorClerkUserId),
    )
    .map((note) => note.id);
}

/** The member filter button's label. */
export function memberFilterLabel(clerkUserIds: string[] | null, memberCount: number): string {
  if (clerkUserIds === null) return "My notes";
  if (clerkUserIds.length === memberCount) return "All notes";
  return `User filter (${clerkUserIds.length})`;
}

import { SundewWorkspace } from "@sundew/jazz-schema";
import { useCoState } from "jazz-tools/react";
import { useShallow } from "zustand/react/shallow";
import { useCurrentUser } from "@/state/use-current-user";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { filterNoteIds, filterOf, useNoteFilter, type ListedNote } from "./note-filter-store";

const sameIds = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((id, i) => id === b[i]);

/** The workspace's notes as the listing reads them, newest first; empty while loading. */
function useListedNotes(workspaceId: string): ListedNote[] {
  return useCoState(SundewWorkspace, workspaceId, {
    resolve: { notes: { $each: { tags: { $each: { $onError: "catch" } }, $onError: "catch" } } },
    select: (workspace) =>
      workspace.$isLoaded
        ? workspace.notes.flatMap((note) =>
            note?.$isLoaded
              ? [
                  {
                    id: note.$jazz.id,
                    tagIds: note.tags.flatMap((tag) => (tag ? [tag.$jazz.id] : [])),
                    creatorClerkUserId: note.creatorClerkUserId,
                  },
                ]
              : [],
          )
        : [],
    equalityFn: (a, b) =>
      a.length === b.length &&
      a.every((note, i) => {
        const other = b[i]!;
        return note.id === other.id && note.creatorClerkUserId === other.creatorClerkUserId && sameIds(note.tagIds, other.tagIds);
      }),
  });
}

/** Ids of the notes the current filter keeps, newest first. */
export function useFilteredNoteIds(): string[] {
  const workspaceId = useCurrentWorkspaceId();
  const user = useCurrentUser();
  const notes = useListedNotes(workspaceId);
  const filter = useWorkspaceNoteFilter(workspaceId);
  return filterNoteIds(notes, filter, user.id);
}

/** The note filter as the given workspace sees it. */
export function useWorkspaceNoteFilter(workspaceId: string) {
  return useNoteFilter(useShallow((state) => filterOf(state, workspaceId)));
}

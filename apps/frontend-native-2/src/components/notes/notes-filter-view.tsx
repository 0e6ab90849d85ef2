import { SundewWorkspace } from "@sundew/jazz-schema";
import { liveRecords } from "@sundew/shared-model";
import { useCoState } from "jazz-tools/react";
import { TagsIcon, UserSearchIcon, XIcon } from "lucide-react";
import type { ReactNode } from "react";
import { WorkspaceMemberSelector } from "@/components/members/workspace-member-selector";
import { useOpenEntryId } from "@/components/object-picker/workspace-search";
import { TagSelector } from "@/components/tags";
import { Button } from "@/components/ui/button";
import { ScrollArea } from "@/components/ui/scroll-area";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { DisplayNoteOnList } from "./display-note-on-list";
import { isFilterEmpty, memberFilterLabel, useNoteFilter } from "./note-filter-store";
import { useListMayLoad } from "@/state/open-note-first";
import { useFilteredNoteIds, useWorkspaceNoteFilter } from "./use-filtered-note-ids";
import { usePageCount, usePagedList } from "./use-paged-list";

function TagFilterSet() {
  const workspaceId = useCurrentWorkspaceId();
  const { tagIds } = useWorkspaceNoteFilter(workspaceId);
  const toggleTag = useNoteFilter((s) => s.toggleTag);
  return (
    <TagSelector selectedTags={tagIds ?? []} onSelect={(tagId) => toggleTag(workspaceId, tagId)}>
      <Button variant="ghost" size="xs">
        <TagsIcon />
        Tag filter{tagIds !== null ? ` (${tagIds.length})` : ""}
      </Button>
    </TagSelector>
  );
}

/** The number of the workspace's members that are not deleted; 0 while loading. */
function useLiveMemberCount(workspaceId: string): number {
  return useCoState(SundewWorkspace, workspaceId, {
    resolve: { members: { $each: { $onError: "catch" } } },
    select: (workspace) => (workspace.$isLoaded ? liveRecords(Object.values(workspace.members)).length : 0),
  });
}

function AccountFilterSet() {
  const workspaceId = useCurrentWorkspaceId();
  const { clerkUserIds } = useWorkspaceNoteFilter(workspaceId);
  const toggleClerkUser = useNoteFilter((s) => s.toggleClerkUser);
  const memberCount = useLiveMemberCount(workspaceId);
  return (
    <WorkspaceMemberSelector
      selectedClerkUserIds={clerkUserIds ?? []}
      onSelect={(clerkUserId) => toggleClerkUser(workspaceId, clerkUserId)}
    >
      <Button variant="ghost" size="xs">
        <UserSearchIcon />
        {memberFilterLabel(clerkUserIds, memberCount)}
      </Button>
    </WorkspaceMemberSelector>
  );
}

function NoteFilterDisplay() {
  const workspaceId = useCurrentWorkspaceId();
  const filter = useWorkspaceNoteFilter(workspaceId);
  const reset = useNoteFilter((s) => s.reset);
  return (
    <div className="flex items-center gap-1 overflow-hidden">
      <TagFilterSet />
      <AccountFilterSet />
      {!isFilterEmpty(filter) && (
        <Button variant="ghost" size="xs" onClick={reset}>
          <XIcon />
          Clear
        </Button>
      )}
    </div>
  );
}

function NoteListingHeader() {
  return (
    <div className="flex h-8 shrink-0 items-center border-b px-1">
      <NoteFilterDisplay />
    </div>
  );
}

/**
 * The "Notes" tab: filter controls above the cards of the notes the filter keeps, drawn a page at a time. The
 * cards are read once the open note's editor is there; until then the tab says it is loading them, since an
 * empty list would read as a workspace without notes.
 */
export function NotesFilterView() {
  const mayLoad = useListMayLoad(useOpenEntryId() !== undefined);
  return mayLoad ? <FilteredNotes /> : <NoteListing>{LOADING_NOTES}</NoteListing>;
}

const muted = "p-4 text-center text-sm text-muted-foreground";
const NO_NOTES = <p className={muted}>No notes found.</p>;
const LOADING_NOTES = (
  <p role="status" className={muted}>
    Loading notes...
  </p>
);

function NoteListing({ children }: { children: ReactNode }) {
  return (
    <div className="flex h-full flex-col">
      <NoteListingHeader />
      <ScrollArea className="min-h-0 flex-1">{children}</ScrollArea>
    </div>
  );
}

function FilteredNotes() {
  const pages = usePageCount();
  // One more than shown, so that the list knows whether there is a next page.
  const noteIds = useFilteredNoteIds(pages.count + 1);
  const { shown, hasMore, endRef } = usePagedList(noteIds, pages);
  return (
    <NoteListing>
      {noteIds.length === 0 ? (
        NO_NOTES
      ) : (
        <div className="flex flex-col divide-y divide-dashed">
          {shown.map((entryId) => (
            <DisplayNoteOnList key={entryId} entryId={entryId} />
          ))}
          {hasMore && <div ref={endRef} aria-hidden className="h-px" />}
        </div>
      )}
    </NoteListing>
  );
}

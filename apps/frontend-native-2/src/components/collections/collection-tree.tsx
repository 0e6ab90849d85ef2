import { Collection } from "@sundew/jazz-schema";
import { liveRecords } from "@sundew/shared-model";
import { ChevronDownIcon, ChevronRightIcon, InfoIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import { useState } from "react";
import { NotePicker } from "@/components/object-picker/note-picker";
import { useOpenEntryId, useWorkspaceNavigation } from "@/components/object-picker/workspace-search";
import { SdNoteIcon } from "@/components/object-icons";
import { Button } from "@/components/ui/button";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from "@/components/ui/collapsible";
import { cn } from "@/lib/utils";
import { logError } from "@/logger";
import { useNotePreview } from "@/state/use-note-preview";
import { useWorkspaceActions } from "@/state/workspace-actions";

/** A collection in the tab's tree, collapsed at first; the same node serves every level. */
export function DisplayCollectionOnList({ collectionId }: { collectionId: string }) {
  const actions = useWorkspaceActions();
  const collection = useCoState(Collection, collectionId);
  const { openObject } = useWorkspaceNavigation();
  const [open, setOpen] = useState(false);
  if (!collection.$isLoaded || !actions) return null;
  return (
    <Collapsible open={open} onOpenChange={setOpen}>
      <div className="flex items-center gap-1">
        <CollapsibleTrigger className="flex min-w-0 flex-1 items-center gap-1 rounded-sm px-1 py-0.5 text-left text-sm hover:bg-accent hover:text-accent-foreground">
          {open ? <ChevronDownIcon className="size-4 shrink-0" /> : <ChevronRightIcon className="size-4 shrink-0" />}
          <span className="truncate">{collection.name}</span>
        </CollapsibleTrigger>
        <Button
          variant="ghost"
          size="xs"
          aria-label={`Details of ${collection.name}`}
          onClick={() => void openObject("collectionId", collectionId)}
        >
          <InfoIcon />
        </Button>
      </div>
      <CollapsibleContent className="flex flex-col gap-1 pl-2">
        {open && <CollectionContents collectionId={collectionId} />}
      </CollapsibleContent>
    </Collapsible>
  );
}

/** "Add note", then the child collections and the notes in link order (oldest first). */
function CollectionContents({ collectionId }: { collectionId: string }) {
  const actions = useWorkspaceActions();
  const collection = useCoState(Collection, collectionId, {
    resolve: {
      entries: { $each: { $onError: "catch" } },
      childCollections: { $each: { $onError: "catch" } },
    },
  });
  if (!collection.$isLoaded || !actions) return null;
  const noteIds = liveRecords(collection.entries).map((entry) => entry.$jazz.id);
  const childIds = liveRecords(collection.childCollections).map((child) => child.$jazz.id);
  const toggleNote = (entryId: string) => {
    const change = noteIds.includes(entryId)
      ? actions.removeCollectionFromEntry({ collectionId, entryId })
      : actions.addCollectionToEntry({ collectionId, entryId });
    change.catch(logError("Failed to change the notes of a collection"));
  };
  return (
    <>
      <NotePicker selectedNotes={noteIds} onSelect={toggleNote}>
        <Button variant="outline" size="xs" className="self-start">
          Add note
        </Button>
      </NotePicker>
      {childIds.length === 0 && noteIds.length === 0 ? (
        <p className="text-center text-sm text-muted-foreground">This collection is empty.</p>
      ) : (
        <>
          {childIds.map((childId) => (
            <DisplayCollectionOnList key={childId} collectionId={childId} />
          ))}
          {noteIds.map((entryId) => (
            <EntryOnCollectionList key={entryId} entryId={entryId} />
          ))}
        </>
      )}
    </>
  );
}

/** A note of a collection: its title on one line, opening the note with the focus on it. */
export function EntryOnCollectionList({ entryId }: { entryId: string }) {
  const [title] = useNotePreview(entryId);
  const openEntryId = useOpenEntryId();
  const { openNote } = useWorkspaceNavigation();
  return (
    <a
      role="link"
      tabIndex={0}
      onClick={() => void openNote(entryId, (previous) => ({ ...previous, focus: "note" }))}
      onKeyDown={(event) => {
        if (event.key === "Enter") void openNote(entryId, (previous) => ({ ...previous, focus: "note" }));
      }}
      className={cn(
        "flex cursor-pointer items-center gap-1 rounded-sm px-1 py-0.5 text-sm hover:bg-accent hover:text-accent-foreground",
        openEntryId === entryId && "bg-primary/20",
      )}
    >
      <SdNoteIcon className="size-4 shrink-0" />
      <span className="truncate whitespace-nowrap">{title ?? "Loading..."}</span>
    </a>
  );
}

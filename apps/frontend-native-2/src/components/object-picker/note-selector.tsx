import { SundewWorkspace } from "@sundew/jazz-schema";
import { CheckIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import { useState, type ReactNode } from "react";
import { Badge } from "@/components/ui/badge";
import { Command, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList } from "@/components/ui/command";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { useNotePreview } from "@/state/use-note-preview";

export interface NoteSelectorProps {
  onSelect: (entryId: string) => void;
  /** Note ids that carry a check mark. */
  selectedNotes: readonly string[];
  /** The trigger. */
  children: ReactNode;
}

/** A popover listing the workspace's notes by title; choosing one reports it and keeps it open. */
export function NoteSelector({ onSelect, selectedNotes, children }: NoteSelectorProps) {
  const workspaceId = useCurrentWorkspaceId();
  const noteIds = useCoState(SundewWorkspace, workspaceId, {
    resolve: { notes: { $each: { $onError: "catch" } } },
    select: (workspace) =>
      workspace.$isLoaded
        ? workspace.notes.flatMap((note) => (note?.$isLoaded && !note.deleted ? [note.$jazz.id] : []))
        : [],
  });
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        if (next) setSearch("");
        setOpen(next);
      }}
    >
      <PopoverTrigger asChild>{children}</PopoverTrigger>
      <PopoverContent className="h-[240px] w-64 p-0" align="start">
        <Command>
          <CommandInput placeholder="Search notes..." value={search} onValueChange={setSearch} />
          <CommandList>
            <CommandEmpty>No notes found</CommandEmpty>
            <CommandGroup>
              {noteIds.map((entryId) => (
                <NoteSelectCommandItem
                  key={entryId}
                  entryId={entryId}
                  selected={selectedNotes.includes(entryId)}
                  onSelect={onSelect}
                />
              ))}
            </CommandGroup>
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}

function NoteSelectCommandItem({
  entryId,
  selected,
  onSelect,
}: {
  entryId: string;
  selected: boolean;
  onSelect: (entryId: string) => void;
}) {
  const [title] = useNotePreview(entryId);
  if (!title) return null;
  return (
    <CommandItem value={entryId} keywords={[title]} onSelect={() => onSelect(entryId)}>
      <Badge variant="outline" className="max-w-[180px] truncate font-normal">
        {title}
      </Badge>
      {selected && <CheckIcon aria-label="Selected" className="ml-auto" />}
    </CommandItem>
  );
}

import { motion } from "motion/react";
import { PlusIcon } from "lucide-react";
import { useState } from "react";
import { EntryCollectionList, EntryCollectionSelector } from "./entry-collections.tsx";
import { EntryQuestList, EntryQuestSelector } from "./entry-quests.tsx";
import { EntryTagList, EntryTagSelector } from "./entry-tags.tsx";
import { Button } from "@/components/ui/button";
import { useNoteTimestamps } from "@/state/use-note-timestamps";

/** The note's tag, collection and todo-item badges, each with its remove button. */
export function EntryDetailsDisplay({ entryId }: { entryId: string }) {
  return (
    <div className="flex flex-wrap items-center gap-2">
      <EntryTagList entryId={entryId} />
      <EntryCollectionList entryId={entryId} />
      <EntryQuestList entryId={entryId} />
    </div>
  );
}

/**
 * A "+" button whose three pickers slide in while the pointer is over the group or the keyboard focus is in
 * it; pressing "+" shows them until it is pressed again.
 */
export function EntryDetailsActions({ entryId }: { entryId: string }) {
  const [hovered, setHovered] = useState(false);
  const [focused, setFocused] = useState(false);
  const [pinned, setPinned] = useState(false);
  const shown = hovered || focused || pinned;
  return (
    <div
      className="flex items-center gap-1"
      onPointerEnter={() => setHovered(true)}
      onPointerLeave={() => setHovered(false)}
      onFocus={() => setFocused(true)}
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setFocused(false);
      }}
    >
      <Button variant="ghost" size="xs" aria-label="Add relation" aria-expanded={shown} onClick={() => setPinned(!pinned)}>
        <PlusIcon />
      </Button>
      <motion.div
        className="flex items-center gap-1"
        initial={false}
        animate={{ opacity: shown ? 1 : 0, x: shown ? 0 : -10 }}
        transition={{ duration: 0.2, ease: "easeOut" }}
        style={{ pointerEvents: shown ? "auto" : "none" }}
      >
        <EntryTagSelector entryId={entryId}>
          <Button variant="ghost" size="xs">
            Add tag
          </Button>
        </EntryTagSelector>
        <EntryCollectionSelector entryId={entryId}>
          <Button variant="ghost" size="xs">
            Add to Collection
          </Button>
        </EntryCollectionSelector>
        <EntryQuestSelector entryId={entryId}>
          <Button variant="ghost" size="xs">
            Add to Todo Item
          </Button>
        </EntryQuestSelector>
      </motion.div>
    </div>
  );
}

/** The badges row above the "add" pickers. */
export function EntryRelations({ entryId }: { entryId: string }) {
  return (
    <div className="flex flex-col gap-1">
      <EntryDetailsDisplay entryId={entryId} />
      <EntryDetailsActions entryId={entryId} />
    </div>
  );
}

/** "Last edit" and the date (YYYY-MM-DD, UTC) of the text's last update; nothing until known. */
export function EntryTimestamps({ entryId }: { entryId: string }) {
  const [, lastUpdatedAt] = useNoteTimestamps(entryId);
  if (lastUpdatedAt == null) return null;
  return (
    <div className="flex justify-end gap-1 text-xs text-muted-foreground">
      <span>Last edit</span>
      <span>{new Date(lastUpdatedAt).toISOString().slice(0, 10)}</span>
    </div>
  );
}

/** The relations block and the last-edit line under the main screen's editor. */
export function EntryDetailsContainer({ entryId }: { entryId: string }) {
  return (
    <div className="flex flex-col gap-1 py-2">
      <EntryRelations entryId={entryId} />
      <EntryTimestamps entryId={entryId} />
    </div>
  );
}

import type { ReactNode } from "react";
import { useEntryRelation } from "@/components/object-picker/entry-relations";
import { DisplayTagNameBadge } from "./tag-badge.tsx";
import { TagSelector } from "./tag-selector.tsx";

/** The note's tag badges in its order, each with a remove button that unlinks it. */
export function EntryTagList({ entryId }: { entryId: string }) {
  const { linkedIds, unlink } = useEntryRelation("tag", entryId);
  return linkedIds.map((tagId) => <DisplayTagNameBadge key={tagId} tagId={tagId} onDelete={() => unlink(tagId)} />);
}

/** The tag picker under a note: choosing a tag unlinks it when linked and links it otherwise. */
export function EntryTagSelector({ entryId, children }: { entryId: string; children: ReactNode }) {
  const { linkedIds, toggle } = useEntryRelation("tag", entryId);
  return (
    <TagSelector selectedTags={linkedIds} onSelect={toggle}>
      {children}
    </TagSelector>
  );
}

import { Tag } from "@sundew/jazz-schema";
import { HashIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import type { CSSProperties } from "react";
import { ObjectBadge } from "@/components/object-picker/object-badge";
import { useWorkspaceNavigation } from "@/components/object-picker/workspace-search";

/** A tag's colours on its badge: the colour at low opacity behind, a little stronger around. */
export function tagBadgeStyle(color: string): CSSProperties {
  return { backgroundColor: `${color}15`, borderColor: `${color}30`, color };
}

export interface DisplayTagNameBadgeProps {
  /** The tag's object id. */
  tagId: string;
  onDelete?: () => void;
}

/** A tag's badge; a click opens the tag's dialog. Nothing until the tag has loaded. */
export function DisplayTagNameBadge({ tagId, onDelete }: DisplayTagNameBadgeProps) {
  const { openObject } = useWorkspaceNavigation();
  return <TagBadge tagId={tagId} onOpen={() => void openObject("tagId", tagId)} onDelete={onDelete} />;
}

/** A tag's badge as a picker row shows it: no click action, no remove button. */
export function DisplayTagNameBadgeOnList({ tagId }: { tagId: string }) {
  return <TagBadge tagId={tagId} />;
}

function TagBadge({ tagId, onOpen, onDelete }: { tagId: string; onOpen?: () => void; onDelete?: () => void }) {
  const tag = useCoState(Tag, tagId);
  if (!tag.$isLoaded) return null;
  return (
    <ObjectBadge
      icon={<HashIcon />}
      name={tag.name}
      onOpen={onOpen}
      onDelete={onDelete}
      style={tagBadgeStyle(tag.color)}
    />
  );
}

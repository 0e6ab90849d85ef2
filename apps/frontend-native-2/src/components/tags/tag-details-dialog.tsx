import { Tag } from "@sundew/jazz-schema";
import { HashIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import { InlineNameField } from "@/components/object-picker/inline-name-field";
import { ObjectDeleteDialog } from "@/components/object-picker/object-delete-dialog";
import { DescribedObjectBody } from "@/components/relations/object-details";
import { ObjectDialog } from "@/components/object-picker/object-dialog";
import { useWorkspaceNavigation } from "@/components/object-picker/workspace-search";
import { useWorkspaceActions } from "@/state/workspace-actions";

/** The tag dialog, open while the search parameter `tagId` is set. */
export function TagDetailsDialog() {
  return (
    <ObjectDialog
      param="tagId"
      description="Tag details"
      header={(tagId) => <TagDetailHeader tagId={tagId} />}
      body={(tagId) => <TagDetails tagId={tagId} />}
    />
  );
}

/** The hash icon and the name field, both in the tag's colour. */
export function TagDetailHeader({ tagId }: { tagId: string }) {
  const tag = useCoState(Tag, tagId);
  const color = tag.$isLoaded ? tag.color : undefined;
  return (
    <>
      <HashIcon className="size-5 shrink-0" style={{ color }} />
      {tag.$isLoaded && (
        <InlineNameField value={tag.name} onChange={(name) => tag.$jazz.set("name", name)} style={{ color }} />
      )}
    </>
  );
}

/** Description, the linked notes and the danger zone of a tag. */
export function TagDetails({ tagId }: { tagId: string }) {
  const actions = useWorkspaceActions();
  const tag = useCoState(Tag, tagId, { resolve: { content: true, entries: { $each: { $onError: "catch" } } } });
  if (!tag.$isLoaded || !actions) return <p>Loading...</p>;
  return (
    <DescribedObjectBody
      content={tag.content}
      descriptionPlaceholder="Add a description for this tag..."
      notesHeading={(count) => `Related Notes (${count})`}
      entries={tag.entries}
      param="tagId"
      deleteButton={<TagDeleteDialog tagId={tagId} name={tag.name} />}
    />
  );
}

/** "Delete tag" and its confirmation; a finished delete closes the tag dialog. */
export function TagDeleteDialog({ tagId, name }: { tagId: string; name: string }) {
  const actions = useWorkspaceActions();
  const { closeObject } = useWorkspaceNavigation();
  if (!actions) return null;
  return (
    <ObjectDeleteDialog
      buttonLabel="Delete tag"
      sentence="This will permanently delete the tag "
      name={name}
      onDelete={() => actions.deleteTag({ tagId })}
      onDeleted={() => void closeObject("tagId")}
    />
  );
}

import type { Entry } from "@sundew/jazz-schema";
import { liveRecords } from "@sundew/shared-model";
import type { CoRichText, MaybeLoaded } from "jazz-tools";
import type { ReactNode } from "react";
import { RichTextEditor } from "@/components/editor/rich-text-editor";
import { useWorkspaceActions } from "@/state/workspace-actions";
import { NoteCard } from "./note-card.tsx";
import { useWorkspaceNavigation, withoutParams, type ObjectParam } from "@/components/object-picker/workspace-search";

/** A heading of an object's dialog body. */
export function SectionHeading({ children }: { children: ReactNode }) {
  return <h3 className="text-sm font-semibold">{children}</h3>;
}

/**
 * "Description" and the description editor; files dropped or pasted into it become
 * workspace attachments linked to nothing.
 */
export function DescriptionSection({ content, placeholder }: { content: CoRichText; placeholder: string }) {
  const actions = useWorkspaceActions();
  if (!actions) return null;
  return (
    <section className="flex flex-col gap-2">
      <SectionHeading>Description</SectionHeading>
      <div className="min-h-[100px] rounded-md border p-2">
        <RichTextEditor
          value={content}
          uploadFile={actions.uploadFile({ cb: () => {} })}
          placeholder={placeholder}
          label="Description"
          autofocus="end"
        />
      </div>
    </section>
  );
}

/** The ids of the notes that are not deleted, most recently linked first. */
export function liveNoteIdsNewestFirst(entries: Iterable<MaybeLoaded<Entry> | null | undefined>): string[] {
  return liveRecords(entries)
    .map((entry) => entry.$jazz.id)
    .reverse();
}

export interface LinkedNotesSectionProps {
  /** The heading for the number of notes shown. */
  heading: (count: number) => string;
  entries: Iterable<MaybeLoaded<Entry> | null | undefined>;
  /** The dialog's parameter, removed when a note is opened. */
  param: ObjectParam;
}

/** Cards of the given notes; opening one removes the dialog's parameter, closing the dialog. */
export function LinkedNoteCards({ entryIds, param }: { entryIds: readonly string[]; param: ObjectParam }) {
  const { openNote } = useWorkspaceNavigation();
  return entryIds.map((entryId) => (
    <NoteCard
      key={entryId}
      entryId={entryId}
      onOpen={() => void openNote(entryId, (previous) => withoutParams(previous, param))}
    />
  ));
}

/** The linked notes that are not deleted as cards, newest link first; nothing when there are none. */
export function LinkedNotesSection({ heading, entries, param }: LinkedNotesSectionProps) {
  const ids = liveNoteIdsNewestFirst(entries);
  if (ids.length === 0) return null;
  return (
    <section className="flex flex-col gap-2">
      <SectionHeading>{heading(ids.length)}</SectionHeading>
      <LinkedNoteCards entryIds={ids} param={param} />
    </section>
  );
}

/** "Danger zone" and its buttons. */
export function DangerZone({ children }: { children: ReactNode }) {
  return (
    <section className="flex flex-col items-start gap-2">
      <SectionHeading>Danger zone</SectionHeading>
      {children}
    </section>
  );
}

export interface DescribedObjectBodyProps {
  content: CoRichText;
  descriptionPlaceholder: string;
  notesHeading: (count: number) => string;
  entries: Iterable<MaybeLoaded<Entry> | null | undefined>;
  param: ObjectParam;
  /** The danger zone's delete button. */
  deleteButton: ReactNode;
}

/** The body of a tag's or collection's dialog: description, linked notes, danger zone. */
export function DescribedObjectBody({
  content,
  descriptionPlaceholder,
  notesHeading,
  entries,
  param,
  deleteButton,
}: DescribedObjectBodyProps) {
  return (
    <div className="flex flex-col gap-4">
      <DescriptionSection content={content} placeholder={descriptionPlaceholder} />
      <LinkedNotesSection heading={notesHeading} entries={entries} param={param} />
      <DangerZone>{deleteButton}</DangerZone>
    </div>
  );
}

import { co } from "jazz-tools";
import { Attachment, Collection, Entry, Quest, RECORD_VERSIONS, Tag } from "@sundew/jazz-schema";
import { hasId, idsOf, type ActionContext } from "./context.ts";
import { unlinkFromEntry } from "./links.ts";
import { removeAllRelations } from "./relation-errors.ts";
import { removeAttachmentFromEntry } from "./attachments.ts";

export const EMPTY_DOCUMENT = "<p></p>";

/** A new note at the front of the workspace's notes and in the user's feed stream. */
export function newNote(ctx: ActionContext, { text }: { text?: string } = {}): Entry {
  const { owner } = ctx;
  const note = Entry.create(
    {
      version: RECORD_VERSIONS.Entry,
      deleted: false,
      text: co.richText().create(text ?? EMPTY_DOCUMENT, owner),
      tags: co.list(Tag).create([], owner),
      collections: co.list(Collection).create([], owner),
      quests: co.list(Quest).create([], owner),
      attachments: co.list(Attachment).create([], owner),
      creatorClerkUserId: ctx.clerkUserId,
    },
    owner,
  );
  ctx.workspace.activityFeed.$jazz.push(note);
  ctx.workspace.notes.$jazz.unshift(note);
  return note;
}

/**
 * Marks a note deleted, empties it, takes it out of the workspace's notes and unlinks it on
 * both ends. An attachment that cannot be loaded does not stop the delete: attachments are
 * unlinked by id.
 */
export async function deleteNote(ctx: ActionContext, { noteId }: { noteId: string }): Promise<void> {
  const log = ctx.log.with({ method: "deleteNote", noteId });
  log.debug("Deleting note");
  const note = await Entry.load(noteId, {
    resolve: {
      text: true,
      collections: { $each: { $onError: "catch" } },
      tags: { $each: { $onError: "catch" } },
      quests: { $each: { $onError: "catch" } },
      attachments: { $each: { $onError: "catch" } },
    },
    loadAs: ctx.loadAs,
  });
  if (!note.$isLoaded) {
    log.error("Note not found for deletion");
    throw new Error("Note not found for deletion");
  }
  for (const attachment of note.attachments) {
    if (attachment && !attachment.$isLoaded) {
      log.warn("Note attachment not available", { attachmentId: attachment.$jazz.id });
    }
  }

  log.debug("Marking note as deleted");
  note.$jazz.set("deleted", true);
  note.text.$jazz.applyDiff(EMPTY_DOCUMENT);
  ctx.workspace.notes.$jazz.remove(hasId(noteId));

  log.debug("Removing relations");
  await removeAllRelations("note", [
    ...idsOf(note.collections).map((id) => unlinkFromEntry(ctx, { kind: "collection", id, entryId: noteId })),
    ...idsOf(note.tags).map((id) => unlinkFromEntry(ctx, { kind: "tag", id, entryId: noteId })),
    ...idsOf(note.quests).map((id) => unlinkFromEntry(ctx, { kind: "quest", id, entryId: noteId })),
    ...idsOf(note.attachments).map((attachmentId) =>
      removeAttachmentFromEntry(ctx, { entryId: noteId, attachmentId }),
    ),
  ]);
  log.debug("Note deleted");
}

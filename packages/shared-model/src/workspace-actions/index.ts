import { actionContext, type WorkspaceActionsInput } from "./context.ts";
import { addAttachmentToEntry, removeAttachmentFromEntry, uploadFile } from "./attachments.ts";
import { createNewCollection, deleteCollection } from "./collections.ts";
import { linkToEntry, unlinkFromEntry } from "./links.ts";
import { deleteNote, newNote } from "./notes.ts";
import { addChildQuest, deleteQuest, newQuest, newTodo, removeChildQuest } from "./quests.ts";
import { createNewTag, deleteTag } from "./tags.ts";

export type { WorkspaceActionsInput, WorkspaceWithLists } from "./context.ts";
export type { NewQuestArgs } from "./quests.ts";
export type { UploadFunction, UploadProgress } from "./attachments.ts";
export { DEFAULT_COLORS, getRandomDefaultColor } from "./tags.ts";
export { RelationRemovalError } from "./relation-errors.ts";

interface CollectionLink {
  collectionId: string;
  entryId: string;
}
interface TagLink {
  tagId: string;
  entryId: string;
}
interface QuestLink {
  questId: string;
  entryId: string;
}

/**
 * The operations that create, delete and link the records of one workspace for one user.
 * Every record they create is owned by the workspace's group; relations change on both ends.
 */
export function workspaceActions(input: WorkspaceActionsInput) {
  const ctx = actionContext(input);
  return {
    newNote: (args?: { text?: string }) => newNote(ctx, args),
    deleteNote: (args: { noteId: string }) => deleteNote(ctx, args),
    createNewCollection: (args: { name: string; parentCollectionId?: string | null }) =>
      createNewCollection(ctx, args),
    deleteCollection: (args: { collectionId: string }) => deleteCollection(ctx, args),
    addCollectionToEntry: ({ collectionId, entryId }: CollectionLink) =>
      linkToEntry(ctx, { kind: "collection", id: collectionId, entryId }),
    removeCollectionFromEntry: ({ collectionId, entryId }: CollectionLink) =>
      unlinkFromEntry(ctx, { kind: "collection", id: collectionId, entryId }),
    createNewTag: (args: { name: string; color?: string }) => createNewTag(ctx, args),
    deleteTag: (args: { tagId: string }) => deleteTag(ctx, args),
    addTagToEntry: ({ tagId, entryId }: TagLink) => linkToEntry(ctx, { kind: "tag", id: tagId, entryId }),
    removeTagFromEntry: ({ tagId, entryId }: TagLink) => unlinkFromEntry(ctx, { kind: "tag", id: tagId, entryId }),
    newTodo: (args: { text: string; parentQuestId?: string | null }) => newTodo(ctx, args),
    newQuest: (args: Parameters<typeof newQuest>[1]) => newQuest(ctx, args),
    deleteQuest: (args: { questId: string }) => deleteQuest(ctx, args),
    addChildQuest: (args: { questId: string; childQuestId: string }) => addChildQuest(ctx, args),
    removeChildQuest: (args: { questId: string; childQuestId: string }) => removeChildQuest(ctx, args),
    addQuestToEntry: ({ questId, entryId }: QuestLink) => linkToEntry(ctx, { kind: "quest", id: questId, entryId }),
    removeQuestFromEntry: ({ questId, entryId }: QuestLink) =>
      unlinkFromEntry(ctx, { kind: "quest", id: questId, entryId }),
    uploadFile: (args: Parameters<typeof uploadFile>[1]) => uploadFile(ctx, args),
    addAttachmentToEntry: (args: { entryId: string; attachmentId: string }) => addAttachmentToEntry(ctx, args),
    removeAttachmentFromEntry: (args: { entryId: string; attachmentId: string }) =>
      removeAttachmentFromEntry(ctx, args),
  };
}

export type WorkspaceActions = ReturnType<typeof workspaceActions>;

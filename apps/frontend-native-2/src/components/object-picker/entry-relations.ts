import { Entry } from "@sundew/jazz-schema";
import type { WorkspaceActions } from "@sundew/shared-model";
import { useCoState } from "jazz-tools/react";
import { reportErrorToUser } from "@/logger";
import { useWorkspaceActions } from "@/state/workspace-actions";

/** The kinds of object a note links to. */
export type RelationKind = "tag" | "collection" | "quest";

interface RelationRules {
  link: (actions: WorkspaceActions, id: string, entryId: string) => Promise<void>;
  unlink: (actions: WorkspaceActions, id: string, entryId: string) => Promise<void>;
  linkFailed: string;
  unlinkFailed: string;
}

const RELATIONS: Record<RelationKind, RelationRules> = {
  tag: {
    link: (actions, tagId, entryId) => actions.addTagToEntry({ tagId, entryId }),
    unlink: (actions, tagId, entryId) => actions.removeTagFromEntry({ tagId, entryId }),
    linkFailed: "Failed to add tag",
    unlinkFailed: "Failed to remove tag",
  },
  collection: {
    link: (actions, collectionId, entryId) => actions.addCollectionToEntry({ collectionId, entryId }),
    unlink: (actions, collectionId, entryId) => actions.removeCollectionFromEntry({ collectionId, entryId }),
    linkFailed: "Failed to add Note to collection",
    unlinkFailed: "Failed to remove Note from collection",
  },
  quest: {
    link: (actions, questId, entryId) => actions.addQuestToEntry({ questId, entryId }),
    unlink: (actions, questId, entryId) => actions.removeQuestFromEntry({ questId, entryId }),
    linkFailed: "Failed to add Note to Todo Item",
    unlinkFailed: "Failed to remove Note from Todo Item",
  },
};

const LIST_OF: Record<RelationKind, "tags" | "collections" | "quests"> = {
  tag: "tags",
  collection: "collections",
  quest: "quests",
};

const CATCH = { $each: { $onError: "catch" } } as const;

/** Ids of a list's items in order, holes left out. */
function ids(list: readonly ({ $jazz: { id: string } } | null | undefined)[]): string[] {
  return list.flatMap((item) => (item ? [item.$jazz.id] : []));
}

/**
 * The note's links of one kind: the linked ids in the note's order (empty while loading) and
 * the operations the badges and pickers use. Failures show the kind's "Error" toast.
 */
export function useEntryRelation(kind: RelationKind, entryId: string) {
  const actions = useWorkspaceActions();
  const linkedIds = useCoState(Entry, entryId, {
    resolve: { tags: CATCH, collections: CATCH, quests: CATCH },
    select: (entry) => (entry.$isLoaded ? ids(entry[LIST_OF[kind]]) : []),
    equalityFn: (a, b) => a.length === b.length && a.every((id, i) => id === b[i]),
  });
  const rules = RELATIONS[kind];

  const unlink = (id: string) => {
    if (!actions) return;
    rules.unlink(actions, id, entryId).catch(reportErrorToUser(rules.unlinkFailed));
  };
  const link = (id: string) => {
    if (!actions) return;
    rules.link(actions, id, entryId).catch(reportErrorToUser(rules.linkFailed));
  };
  /** Unlinks a linked object and links any other. */
  const toggle = (id: string) => (linkedIds.includes(id) ? unlink(id) : link(id));
  return { linkedIds, link, unlink, toggle };
}

import { co, z, type CoRichText } from "jazz-tools";
import { htmlToMd, parseIdentifier, titleForMd } from "@sundew/utils";
import { Attachment, Entry, Quest, RECORD_VERSIONS } from "@sundew/jazz-schema";
import { hasId, idsOf, type ActionContext } from "./context.ts";
import { unlinkFromEntry } from "./links.ts";
import { EMPTY_DOCUMENT } from "./notes.ts";
import { removeAllRelations } from "./relation-errors.ts";
import { logger } from "../logger.ts";

export interface NewQuestArgs {
  /** Created by the caller with the workspace's owner. */
  content: CoRichText;
  /** Created by the caller with the workspace's owner. */
  attachments: co.loaded<co.List<typeof Attachment>>;
  parentQuestId?: string | null;
  participantClerkUserIds?: string[];
}

/**
 * A new todo item at the end of the workspace's todo items, named by the title of its
 * content; linked under its parent when one is given (a failed link still returns the id).
 */
export async function newQuest(ctx: ActionContext, args: NewQuestArgs): Promise<string> {
  const { owner } = ctx;
  const { content, attachments, parentQuestId, participantClerkUserIds } = args;
  ctx.log.debug("Creating new quest", { parentQuestId, action: "newQuest" });
  const name = titleForMd(htmlToMd(content.toString()));
  const quest = Quest.create(
    {
      version: RECORD_VERSIONS.Quest,
      tagId: `quest:${parseIdentifier(name)}`,
      deleted: false,
      name,
      content,
      keywords: co.list(z.string()).create([], owner),
      completed: false,
      participantClerkUserIds: co
        .list(z.string())
        .create(participantClerkUserIds ?? [ctx.clerkUserId], owner),
      entries: co.list(Entry).create([], owner),
      childQuests: co.list(Quest).create([], owner),
      parentQuests: co.list(Quest).create([], owner),
      attachments,
    },
    owner,
  );
  ctx.workspace.quests.$jazz.push(quest);
  if (parentQuestId) {
    ctx.log.debug("Adding parent quest linking", { parentQuestId, action: "newQuest" });
    await addChildQuest(ctx, { questId: parentQuestId, childQuestId: quest.$jazz.id });
  }
  return quest.$jazz.id;
}

/** `newQuest` with a content made from HTML and no attachments. */
export function newTodo(
  ctx: ActionContext,
  { text, parentQuestId }: { text: string; parentQuestId?: string | null },
): Promise<string> {
  const { owner } = ctx;
  return newQuest(ctx, {
    content: co.richText().create(text, owner),
    attachments: co.list(Attachment).create([], owner),
    parentQuestId,
  });
}

interface ChildQuestArgs {
  questId: string;
  childQuestId: string;
}

async function loadParentAndChild(ctx: ActionContext, { questId, childQuestId }: ChildQuestArgs) {
  const [parent, child] = await Promise.all([
    Quest.load(questId, { resolve: { childQuests: { $each: true } }, loadAs: ctx.loadAs }),
    Quest.load(childQuestId, { resolve: { parentQuests: { $each: true } }, loadAs: ctx.loadAs }),
  ]);
  return parent.$isLoaded && child.$isLoaded ? { parent, child } : null;
}

/** Links a todo item under a parent on both ends; a missing end is logged, not thrown. */
export async function addChildQuest(ctx: ActionContext, args: ChildQuestArgs): Promise<void> {
  const log = ctx.log.with({ ...args, action: "newChildQuest" });
  log.debug("Adding child quest");
  const pair = await loadParentAndChild(ctx, args);
  if (!pair) {
    log.error("Quest or child quest not found");
    return;
  }
  const { parent, child } = pair;
  if (!parent.childQuests.some(hasId(args.childQuestId))) parent.childQuests.$jazz.push(child);
  if (!child.parentQuests.some(hasId(args.questId))) child.parentQuests.$jazz.push(parent);
  log.debug("Child quest added");
}

/** Removes a parent-child link on both ends; a missing end is logged, not thrown. */
export async function removeChildQuest(ctx: ActionContext, args: ChildQuestArgs): Promise<void> {
  const log = logger().with({ ...args, action: "removeChildQuest" });
  log.debug("Removing child quest");
  const pair = await loadParentAndChild(ctx, args);
  if (!pair) {
    log.error("Quest or child quest not found");
    return;
  }
  pair.parent.childQuests.$jazz.remove(hasId(args.childQuestId));
  log.debug("Removed child quest from quest child quests list");
  pair.child.parentQuests.$jazz.remove(hasId(args.questId));
  log.debug("Removed quest from child quest parent quests list");
  log.debug("Child quest removed");
}

/**
 * Soft-deletes a todo item: emptied, out of the workspace's list, unlinked from its notes,
 * its children and its parents (children are not deleted).
 */
export async function deleteQuest(ctx: ActionContext, { questId }: { questId: string }): Promise<void> {
  const log = ctx.log.with({ method: "deleteQuest", questId });
  log.debug("Deleting quest");
  const quest = await Quest.load(questId, {
    resolve: {
      content: true,
      keywords: true,
      participantClerkUserIds: true,
      attachments: true,
      entries: { $each: { $onError: "catch" } },
      childQuests: { $each: { $onError: "catch" } },
      parentQuests: { $each: { $onError: "catch" } },
    },
    loadAs: ctx.loadAs,
  });
  if (!quest.$isLoaded) {
    log.error("Quest not found for deletion");
    throw new Error("Quest not found for deletion");
  }

  log.debug("Marking quest as deleted");
  quest.$jazz.set("deleted", true);
  quest.content.$jazz.applyDiff(EMPTY_DOCUMENT);
  quest.$jazz.set("name", "");
  quest.keywords.$jazz.remove(() => true);
  quest.participantClerkUserIds.$jazz.remove(() => true);
  quest.attachments.$jazz.remove(() => true);
  ctx.workspace.quests.$jazz.remove(hasId(questId));

  log.debug("Removing relations");
  await removeAllRelations("todo item", [
    ...idsOf(quest.entries).map((entryId) => unlinkFromEntry(ctx, { kind: "quest", id: questId, entryId })),
    ...idsOf(quest.childQuests).map((childQuestId) => removeChildQuest(ctx, { questId, childQuestId })),
    ...idsOf(quest.parentQuests).map((parentId) =>
      removeChildQuest(ctx, { questId: parentId, childQuestId: questId }),
    ),
  ]);
  log.debug("Quest deleted");
}

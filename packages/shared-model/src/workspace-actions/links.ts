import { capitalizeFirstLetter } from "@sundew/utils";
import type { Account } from "jazz-tools";
import type { Logger } from "@logtape/logtape";
import { Collection, Entry, Quest, Tag } from "@sundew/jazz-schema";
import { hasId, type ActionContext, type ListItem } from "./context.ts";
import { logger } from "../logger.ts";

/** The kinds of record a note links to on both ends. */
export type LinkKind = "collection" | "tag" | "quest";

/** The list operations linking needs, whatever the item type. */
interface RefList {
  some(predicate: (item: ListItem) => boolean): boolean;
  $jazz: {
    push(...items: never[]): number;
    remove(predicate: (item: ListItem) => boolean): unknown;
  };
}

/** Appends a record to a list; the kind table pairs every list with its own item type. */
function append(list: RefList, record: { $jazz: { id: string } }): void {
  list.$jazz.push(record as never);
}

interface Linked {
  record: { $jazz: { id: string } };
  list: RefList;
}

/** A record schema's load, seen only through the list the link operations need. */
interface ListLoader {
  load(
    id: string,
    options: { resolve: Record<string, unknown>; loadAs: Account },
  ): Promise<{ $isLoaded: boolean; $jazz: { id: string } }>;
}

interface LinkKindRules {
  /** The record's schema. */
  schema: ListLoader;
  /** The note's list for this kind. */
  noteListKey: "collections" | "tags" | "quests";
  /** The id property the log records name the record by. */
  idProperty: "collectionId" | "tagId" | "questId";
  /** Level of the first log line of an operation. */
  startLevel: "info" | "debug";
  /** Whether the records carry `workspaceId` and `clerkUserId`. */
  withWorkspaceProperties: boolean;
}

const KINDS: Record<LinkKind, LinkKindRules> = {
  collection: {
    schema: Collection as unknown as ListLoader,
    noteListKey: "collections",
    idProperty: "collectionId",
    startLevel: "info",
    withWorkspaceProperties: true,
  },
  tag: {
    schema: Tag as unknown as ListLoader,
    noteListKey: "tags",
    idProperty: "tagId",
    startLevel: "info",
    withWorkspaceProperties: true,
  },
  quest: {
    schema: Quest as unknown as ListLoader,
    noteListKey: "quests",
    idProperty: "questId",
    startLevel: "debug",
    withWorkspaceProperties: false,
  },
};

/**
 * A record with one of its lists, or null when not found. `strict` asks for every item of
 * the list to load; otherwise unloadable items stay in it by id.
 */
async function loadWithList(
  schema: ListLoader,
  id: string,
  listKey: string,
  loadAs: Account,
  strict: boolean,
): Promise<Linked | null> {
  const items = strict ? { $each: true } : { $each: { $onError: "catch" } };
  const record = await schema.load(id, { resolve: { [listKey]: items }, loadAs });
  if (!record.$isLoaded) return null;
  return { record, list: (record as unknown as Record<string, RefList>)[listKey] };
}

interface LinkArgs {
  kind: LinkKind;
  id: string;
  entryId: string;
}

/** Loads both ends, logging and throwing the fixed messages when one is not found. */
async function loadBothEnds(
  ctx: ActionContext,
  { kind, id, entryId }: LinkArgs,
  adding: boolean,
): Promise<{ log: Logger; record: Linked; note: Linked }> {
  const rules = KINDS[kind];
  const base = rules.withWorkspaceProperties ? ctx.log : logger();
  const log = base.with({ [rules.idProperty]: id, entryId });
  log[rules.startLevel](adding ? `Adding ${kind} to entry` : `Removing ${kind} from entry`);

  // Removal goes by id, so an unloadable item elsewhere in a list does not block it.
  const strict = adding;
  const record = await loadWithList(rules.schema, id, "entries", ctx.loadAs, strict);
  if (!record) {
    log.error(`Could not find ${kind} for ${adding ? "adding to" : "removal from"} entry`);
    throw new Error(`Could not find ${kind}`);
  }
  const note = await loadWithList(Entry as unknown as ListLoader, entryId, rules.noteListKey, ctx.loadAs, strict);
  if (!note) {
    log.error(`Could not find entry for ${kind} ${adding ? "addition" : "removal"}`);
    throw new Error("Could not find entry");
  }
  return { log, record, note };
}

/** Links a note and a record on both ends; an end that already lists the other is left alone. */
export async function linkToEntry(ctx: ActionContext, args: LinkArgs): Promise<void> {
  const { kind } = args;
  const { log, record, note } = await loadBothEnds(ctx, args, true);
  const listName = KINDS[kind].noteListKey;
  if (note.list.some(hasId(record.record.$jazz.id))) {
    log.debug(`${capitalizeFirstLetter(kind)} already exists on entry`);
  } else {
    append(note.list, record.record);
    log.debug(`Added ${kind} to entry ${listName} list`);
  }
  if (record.list.some(hasId(note.record.$jazz.id))) {
    log.debug(`Entry already exists on ${kind}`);
  } else {
    append(record.list, note.record);
    log.debug(`Added entry to ${kind} entries list`);
  }
}

/** Removes every occurrence of each end from the other. */
export async function unlinkFromEntry(ctx: ActionContext, args: LinkArgs): Promise<void> {
  const { kind } = args;
  const { log, record, note } = await loadBothEnds(ctx, args, false);
  note.list.$jazz.remove(hasId(record.record.$jazz.id));
  log.debug(`Removed ${kind} from entry ${KINDS[kind].noteListKey} list`);
  record.list.$jazz.remove(hasId(note.record.$jazz.id));
  log.debug(`Removed entry from ${kind} entries list`);
}

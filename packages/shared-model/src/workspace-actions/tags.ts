import { co, z } from "jazz-tools";
import { parseIdentifier } from "@sundew/utils";
import { Entry, RECORD_VERSIONS, Tag } from "@sundew/jazz-schema";
import { idsOf, type ActionContext } from "./context.ts";
import { unlinkFromEntry } from "./links.ts";
import { EMPTY_DOCUMENT } from "./notes.ts";
import { removeAllRelations } from "./relation-errors.ts";

export const DEFAULT_COLORS = [
  "#9F7AEA",
  "#805AD5",
  "#6B46C1",
  "#4CC38A",
  "#38A169",
  "#2F855A",
  "#B794F4",
  "#68D391",
] as const;

/** One of the eight default colours, uniformly at random. */
export function getRandomDefaultColor(random: () => number = Math.random): string {
  return DEFAULT_COLORS[Math.floor(random() * DEFAULT_COLORS.length)] ?? "#9F7AEA";
}

/**
 * The id of the live tag under `tagId` in the workspace's map, if there is one. Deleted tags
 * leave the map, so a tag that is not loaded here yet is taken to be live.
 */
function liveTagUnder(ctx: ActionContext, tagId: string): string | undefined {
  const id = ctx.workspace.tags.$jazz.raw.get(tagId);
  if (typeof id !== "string") return undefined;
  const tag = ctx.workspace.tags[tagId];
  return tag?.$isLoaded && tag.deleted ? undefined : id;
}

/**
 * A new tag under the key "tag:" + identifier of its name, or, when a live tag already holds
 * that key (another name with the same identifier), that tag: a new one would push it out of
 * the workspace's map while notes still carry it.
 */
export function createNewTag(ctx: ActionContext, { name, color }: { name: string; color?: string }): string {
  const { owner } = ctx;
  const tagId = `tag:${parseIdentifier(name)}` as const;
  const existing = liveTagUnder(ctx, tagId);
  if (existing) {
    ctx.log.debug("A live tag holds the identifier; it is used instead of a new one", { tagId, existing });
    return existing;
  }
  const tag = Tag.create(
    {
      version: RECORD_VERSIONS.Tag,
      deleted: false,
      color: color ?? getRandomDefaultColor(),
      name,
      tagId,
      content: co.richText().create("", owner),
      keywords: co.list(z.string()).create([], owner),
      entries: co.list(Entry).create([], owner),
    },
    owner,
  );
  ctx.workspace.tags.$jazz.set(tagId, tag);
  return tag.$jazz.id;
}

/**
 * Soft-deletes a tag. Its key leaves the workspace's tag map only while the key still maps
 * to this tag: a newer tag of the same identifier keeps its place.
 */
export async function deleteTag(ctx: ActionContext, { tagId }: { tagId: string }): Promise<void> {
  const log = ctx.log.with({ method: "deleteTag", tagId });
  log.debug("Deleting tag");
  const tag = await Tag.load(tagId, {
    resolve: { content: true, keywords: true, entries: { $each: { $onError: "catch" } } },
    loadAs: ctx.loadAs,
  });
  if (!tag.$isLoaded) {
    log.error("Tag not found for deletion");
    throw new Error("Tag not found for deletion");
  }

  log.debug("Marking tag as deleted");
  if (ctx.workspace.tags.$jazz.raw.get(tag.tagId) === tag.$jazz.id) {
    ctx.workspace.tags.$jazz.delete(tag.tagId);
  }
  tag.$jazz.set("deleted", true);
  tag.content.$jazz.applyDiff(EMPTY_DOCUMENT);
  tag.$jazz.set("name", "");
  tag.keywords.$jazz.remove(() => true);

  log.debug("Removing relations");
  await removeAllRelations(
    "tag",
    idsOf(tag.entries).map((entryId) => unlinkFromEntry(ctx, { kind: "tag", id: tagId, entryId })),
  );
  log.debug("Tag deleted");
}

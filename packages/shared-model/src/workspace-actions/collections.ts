import { co, z } from "jazz-tools";
import { parseIdentifier } from "@sundew/utils";
import { Collection, Entry, RECORD_VERSIONS } from "@sundew/jazz-schema";
import { hasId, idsOf, type ActionContext } from "./context.ts";
import { unlinkFromEntry } from "./links.ts";
import { EMPTY_DOCUMENT } from "./notes.ts";
import { removeAllRelations } from "./relation-errors.ts";

/** A new collection, nested under its parent when one is given; resolves to its id. */
export async function createNewCollection(
  ctx: ActionContext,
  { name, parentCollectionId }: { name: string; parentCollectionId?: string | null },
): Promise<string> {
  const { owner } = ctx;
  let parent: co.loaded<typeof Collection, { childCollections: true }> | undefined;
  if (parentCollectionId) {
    const loaded = await Collection.load(parentCollectionId, {
      resolve: { childCollections: true },
      loadAs: ctx.loadAs,
    });
    if (!loaded.$isLoaded) throw new Error("Parent collection not found");
    parent = loaded;
  }
  const collection = Collection.create(
    {
      version: RECORD_VERSIONS.Collection,
      deleted: false,
      tagId: `collection:${parseIdentifier(name)}`,
      name,
      content: co.richText().create(EMPTY_DOCUMENT, owner),
      keywords: co.list(z.string()).create([], owner),
      entries: co.list(Entry).create([], owner),
      childCollections: co.list(Collection).create([], owner),
      ...(parent ? { parentCollection: parent } : {}),
    },
    owner,
  );
  parent?.childCollections.$jazz.push(collection);
  ctx.workspace.collections.$jazz.push(collection);
  return collection.$jazz.id;
}

/** Takes a child collection out of its parent on both ends; a missing end is logged, not thrown. */
export async function removeChildCollection(
  ctx: ActionContext,
  { parentCollectionId, childCollectionId }: { parentCollectionId: string; childCollectionId: string },
): Promise<void> {
  const log = ctx.log.with({ parentCollectionId, childCollectionId, action: "removeChildCollection" });
  log.debug("Removing child collection");
  const [parent, child] = await Promise.all([
    Collection.load(parentCollectionId, { resolve: { childCollections: { $each: true } }, loadAs: ctx.loadAs }),
    Collection.load(childCollectionId, { resolve: { parentCollection: true }, loadAs: ctx.loadAs }),
  ]);
  if (!parent.$isLoaded || !child.$isLoaded) {
    log.error("Parent collection or child collection not found");
    return;
  }
  parent.childCollections.$jazz.remove(hasId(childCollectionId));
  log.debug("Removed child collection from parent collection");
  child.$jazz.delete("parentCollection");
  log.debug("Cleared parent collection reference");
}

/**
 * Soft-deletes a collection, unlinks its notes, and detaches its children (which stay in
 * the workspace as top-level collections) and its parent.
 */
export async function deleteCollection(ctx: ActionContext, { collectionId }: { collectionId: string }) {
  const log = ctx.log.with({ method: "deleteCollection", collectionId });
  log.debug("Deleting collection");
  const collection = await Collection.load(collectionId, {
    resolve: {
      content: true,
      keywords: true,
      entries: { $each: { $onError: "catch" } },
      childCollections: { $each: { $onError: "catch" } },
      parentCollection: { $onError: "catch" },
    },
    loadAs: ctx.loadAs,
  });
  if (!collection.$isLoaded) {
    log.error("Collection not found for deletion");
    throw new Error("Collection not found for deletion");
  }

  log.debug("Marking collection as deleted");
  collection.$jazz.set("deleted", true);
  collection.content.$jazz.applyDiff(EMPTY_DOCUMENT);
  collection.$jazz.set("name", "");
  collection.keywords.$jazz.remove(() => true);
  ctx.workspace.collections.$jazz.remove(hasId(collectionId));

  log.debug("Removing relations");
  const parent = collection.parentCollection;
  try {
    await removeAllRelations("collection", [
      ...idsOf(collection.entries).map((entryId) =>
        unlinkFromEntry(ctx, { kind: "collection", id: collectionId, entryId }),
      ),
      ...idsOf(collection.childCollections).map((childCollectionId) =>
        removeChildCollection(ctx, { parentCollectionId: collectionId, childCollectionId }),
      ),
    ]);
  } finally {
    if (parent?.$isLoaded) {
      await removeChildCollection(ctx, { parentCollectionId: parent.$jazz.id, childCollectionId: collectionId });
    }
  }
  log.debug("Collection deleted");
}

import { SundewWorkspace } from "@sundew/jazz-schema";
import { liveRecords } from "@sundew/shared-model";
import { useCoState } from "jazz-tools/react";
import { Button } from "@/components/ui/button";
import { ScrollArea } from "@/components/ui/scroll-area";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";
import { DisplayCollectionOnList } from "./collection-tree.tsx";
import { NewCollectionDialog } from "./new-collection-dialog.tsx";

/** The "Collections" tab: the top-level collections as a tree, and "+" for a new one. */
export function NotesCollectionsContainer() {
  const workspaceId = useCurrentWorkspaceId();
  const workspace = useCoState(SundewWorkspace, workspaceId, {
    resolve: { collections: { $each: { $onError: "catch" } } },
  });
  if (!workspace.$isLoaded) return <p>Loading...</p>;
  const topLevelIds = liveRecords(workspace.collections)
    .filter((collection) => !collection.$jazz.refs.parentCollection)
    .map((collection) => collection.$jazz.id);
  return (
    <div className="flex h-full flex-col gap-2">
      <div className="flex h-6 items-center justify-between">
        <h2 className="text-sm font-semibold">Collections</h2>
        <NewCollectionDialog>
          <Button variant="outline" size="xs" aria-label="New Collection">
            +
          </Button>
        </NewCollectionDialog>
      </div>
      {topLevelIds.length === 0 ? (
        <p className="text-sm text-muted-foreground">No collections yet</p>
      ) : (
        <ScrollArea className="flex-1">
          {topLevelIds.map((collectionId) => (
            <DisplayCollectionOnList key={collectionId} collectionId={collectionId} />
          ))}
        </ScrollArea>
      )}
    </div>
  );
}

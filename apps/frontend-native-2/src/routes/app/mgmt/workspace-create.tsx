import { createFileRoute } from "@tanstack/react-router";
import { WorkspaceCreateSearchParamsSchema } from "@/routes/-search-params";

/** The creation of a workspace; its form comes with workspace creation. */
function WorkspaceCreate() {
  const { name, clerkId } = Route.useSearch();
  return (
    <div data-testid="workspace-create" className="flex h-full w-full flex-col items-center justify-center gap-2 p-4">
      <h1 className="text-2xl font-bold">Create a workspace</h1>
      {name && <p data-testid="workspace-create-name">{name}</p>}
      {clerkId && <p className="text-xs text-muted-foreground" data-testid="workspace-create-owner">{clerkId}</p>}
    </div>
  );
}

export const Route = createFileRoute("/app/mgmt/workspace-create")({
  validateSearch: WorkspaceCreateSearchParamsSchema,
  component: WorkspaceCreate,
});

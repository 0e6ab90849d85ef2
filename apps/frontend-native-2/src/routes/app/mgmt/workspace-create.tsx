import { createFileRoute } from "@tanstack/react-router";
import { WorkspaceCreateScreen } from "@/components/workspaces/workspace-create-screen";
import { WorkspaceCreateSearchParamsSchema } from "@/routes/-search-params";

function WorkspaceCreate() {
  const { name, clerkId } = Route.useSearch();
  return <WorkspaceCreateScreen name={name} clerkId={clerkId} />;
}

export const Route = createFileRoute("/app/mgmt/workspace-create")({
  validateSearch: WorkspaceCreateSearchParamsSchema,
  component: WorkspaceCreate,
});

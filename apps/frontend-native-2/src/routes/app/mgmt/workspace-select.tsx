import { createFileRoute } from "@tanstack/react-router";

/** The workspace list; its screen comes with workspace selection. */
function WorkspaceSelect() {
  return (
    <div data-testid="workspace-select" className="flex h-full w-full flex-col items-center justify-center gap-2 p-4">
      <h1 className="text-2xl font-bold">Workspaces</h1>
    </div>
  );
}

export const Route = createFileRoute("/app/mgmt/workspace-select")({ component: WorkspaceSelect });

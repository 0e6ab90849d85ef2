import { createFileRoute } from "@tanstack/react-router";
import { WorkspaceSelectScreen } from "@/components/workspaces/workspace-select-screen";

export const Route = createFileRoute("/app/mgmt/workspace-select")({ component: WorkspaceSelectScreen });

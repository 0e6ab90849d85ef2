import { SundewWorkspace } from "@sundew/jazz-schema";
import { Link } from "@tanstack/react-router";
import { useCoState } from "jazz-tools/react";
import { ChevronDownIcon, ChevronRightIcon } from "lucide-react";
import { useState } from "react";
import { WorkspaceMembers } from "@/components/members/workspace-members";
import { InlineNameField } from "@/components/object-picker/inline-name-field";
import { Button } from "@/components/ui/button";
import { Collapsible, CollapsibleContent, CollapsibleTrigger } from "@/components/ui/collapsible";

export interface WorkspaceOnListProps {
  workspaceId: string;
  /** Whether the user may rename it and manage its members. */
  manageable: boolean;
}

/** A workspace on the workspaces screen: its name, "Select", and, opened, its members. */
export function WorkspaceOnList({ workspaceId, manageable }: WorkspaceOnListProps) {
  const workspace = useCoState(SundewWorkspace, workspaceId);
  const [open, setOpen] = useState(false);
  if (!workspace.$isLoaded) return null;
  return (
    <Collapsible open={open} onOpenChange={setOpen} className="rounded-md border p-2" data-testid="workspace-card">
      <div className="flex items-center gap-2">
        <CollapsibleTrigger asChild>
          <Button variant="ghost" size="icon" className="h-6 w-6" aria-label={open ? "Hide members" : "Show members"}>
            {open ? <ChevronDownIcon /> : <ChevronRightIcon />}
          </Button>
        </CollapsibleTrigger>
        {manageable ? (
          <InlineNameField
            value={workspace.name}
            onChange={(name) => workspace.$jazz.set("name", name)}
            className="font-medium"
            aria-label="Workspace name"
          />
        ) : (
          <span className="w-full min-w-0 px-1 font-medium">{workspace.name}</span>
        )}
        <Button asChild size="sm">
          <Link to="/app/$workspaceId" params={{ workspaceId }}>
            Select
          </Link>
        </Button>
      </div>
      <CollapsibleContent className="pl-8 pt-2">
        <WorkspaceMembers workspaceId={workspaceId} manageable={manageable} />
      </CollapsibleContent>
    </Collapsible>
  );
}

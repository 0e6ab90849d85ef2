import { SundewWorkspace } from "@sundew/jazz-schema";
import { liveRecords } from "@sundew/shared-model";
import { CheckIcon } from "lucide-react";
import { useCoState } from "jazz-tools/react";
import type { ReactNode } from "react";
import { Command, CommandGroup, CommandInput, CommandItem, CommandList } from "@/components/ui/command";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { useCurrentUser } from "@/state/use-current-user";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";

export interface WorkspaceMember {
  clerkId: string;
  name: string;
}

/** The workspace's members that are not deleted; empty while loading. */
export function useLiveMembers(): WorkspaceMember[] {
  const workspaceId = useCurrentWorkspaceId();
  return useCoState(SundewWorkspace, workspaceId, {
    resolve: { members: { $each: { $onError: "catch" } } },
    select: (workspace) =>
      workspace.$isLoaded
        ? liveRecords(Object.values(workspace.members)).map((m) => ({ clerkId: m.clerkId, name: m.name }))
        : [],
    equalityFn: (a, b) => a.length === b.length && a.every((m, i) => m.clerkId === b[i]!.clerkId && m.name === b[i]!.name),
  });
}

export interface MemberFilterPickerProps {
  members: readonly WorkspaceMember[];
  /** User ids that carry a check mark. */
  selected: readonly string[];
  onSelect: (clerkUserId: string) => void;
  children: ReactNode;
}

/** A popover of the members, the current user marked " (me)", with "Select All" reporting each member. */
export function MemberFilterPicker({ members, selected, onSelect, children }: MemberFilterPickerProps) {
  const user = useCurrentUser();
  return (
    <Popover>
      <PopoverTrigger asChild>{children}</PopoverTrigger>
      <PopoverContent className="w-64 p-0" align="start">
        <Command>
          <CommandInput placeholder="Search members..." />
          <CommandList>
            <CommandGroup>
              <CommandItem value="select-all" onSelect={() => members.forEach((m) => onSelect(m.clerkId))}>
                Select All
              </CommandItem>
              {members.map((member) => (
                <CommandItem key={member.clerkId} value={member.clerkId} keywords={[member.name]} onSelect={() => onSelect(member.clerkId)}>
                  {member.name}
                  {member.clerkId === user.id ? " (me)" : ""}
                  {selected.includes(member.clerkId) && <CheckIcon aria-label="Selected" className="ml-auto" />}
                </CommandItem>
              ))}
            </CommandGroup>
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}

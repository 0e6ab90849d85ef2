import { SundewWorkspace } from "@sundew/jazz-schema";
import { useCoState } from "jazz-tools/react";
import { CheckIcon } from "lucide-react";
import type { ReactNode } from "react";
import {
  Command,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
  CommandSeparator,
} from "@/components/ui/command";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { useCurrentUser } from "@/state/use-current-user";
import { useCurrentWorkspaceId } from "@/state/use-current-workspace-id";

export interface WorkspaceMemberSelectorProps {
  /** Called with a member's auth user id; the caller toggles it. */
  onSelect: (clerkUserId: string) => void;
  selectedClerkUserIds: readonly string[];
  /** The trigger. */
  children: ReactNode;
}

/**
 * What "Select All" reports: the listed members that are not selected yet, in list order.
 * The caller toggles each reported id, so reporting the selected ones too would unselect them.
 */
export function idsToSelectAll(listedIds: readonly string[], selectedIds: readonly string[]): string[] {
  return listedIds.filter((id) => !selectedIds.includes(id));
}

/** A searchable list of the current workspace's members; absent when there is only one. */
export function WorkspaceMemberSelector({ onSelect, selectedClerkUserIds, children }: WorkspaceMemberSelectorProps) {
  const user = useCurrentUser();
  const workspace = useCoState(SundewWorkspace, useCurrentWorkspaceId(), {
    resolve: { members: { $each: { $onError: "catch" } } },
  });
  if (!workspace.$isLoaded) return null;
  const listed = Object.entries(workspace.members).flatMap(([clerkUserId, member]) =>
    member?.$isLoaded && !member.deleted ? [{ clerkUserId, name: member.name }] : [],
  );
  if (listed.length <= 1) return null;

  const selectAll = () => {
    for (const id of idsToSelectAll(listed.map((m) => m.clerkUserId), selectedClerkUserIds)) onSelect(id);
  };

  return (
    <Popover>
      <PopoverTrigger asChild>{children}</PopoverTrigger>
      <PopoverContent className="w-64 p-0" align="start">
        <Command>
          <CommandInput placeholder="Search members..." />
          <CommandList>
            <CommandEmpty>No member found</CommandEmpty>
            <CommandGroup>
              <CommandItem value="select-all" keywords={["Select All"]} onSelect={selectAll}>
                Select All
              </CommandItem>
            </CommandGroup>
            <CommandSeparator />
            <CommandGroup>
              {listed.map((member) => (
                <CommandItem
                  key={member.clerkUserId}
                  value={member.clerkUserId}
                  keywords={[member.name]}
                  onSelect={() => onSelect(member.clerkUserId)}
                >
                  <span className="flex-1 truncate">
                    {member.name}
                    {member.clerkUserId === user.id && " (me)"}
                  </span>
                  {selectedClerkUserIds.includes(member.clerkUserId) && <CheckIcon className="h-4 w-4" />}
                </CommandItem>
              ))}
            </CommandGroup>
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}

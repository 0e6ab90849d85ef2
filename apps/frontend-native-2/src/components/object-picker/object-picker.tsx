import { useCommandState } from "cmdk";
import { CheckIcon } from "lucide-react";
import { useState, type ReactNode } from "react";
import { Button } from "@/components/ui/button";
import { Command, CommandGroup, CommandInput, CommandItem, CommandList } from "@/components/ui/command";
import { Popover, PopoverContent, PopoverTrigger } from "@/components/ui/popover";
import { logError, reportErrorToUser } from "@/logger";

/** One choosable object of a picker. */
export interface ObjectPickerRow {
  /** The object id: reported on choice and matched like a keyword. */
  id: string;
  /** Texts the search matches besides the id. */
  keywords: string[];
  /** The row's badge. */
  badge: ReactNode;
}

export interface ObjectPickerProps {
  /** The rows in the workspace's order; undefined while loading, which renders nothing. */
  rows: ObjectPickerRow[] | undefined;
  /** Ids that carry a check mark. */
  selectedIds: readonly string[];
  onSelect: (id: string) => void;
  placeholder: string;
  /** The create button's label for the current search text. */
  createLabel: (search: string) => string;
  /** Creates an object from the search text and gives its id; may throw or reject. */
  create: (search: string) => string | Promise<string> | null;
  /** The toast shown when creating fails; without one the failure is only logged. */
  createFailureMessage?: string;
  /** The trigger. */
  children: ReactNode;
}

/**
 * A popover with a searchable list of a workspace's objects. Choosing a row reports it and
 * keeps the popover open; when nothing matches, a button creates an object from the search
 * text and reports it the same way. `create` may answer null to report nothing.
 */
export function ObjectPicker({
  rows,
  selectedIds,
  onSelect,
  placeholder,
  createLabel,
  create,
  createFailureMessage,
  children,
}: ObjectPickerProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  if (!rows) return null;

  const onOpenChange = (next: boolean) => {
    // Cleared only on opening, so the list does not change while the popover closes.
    if (next) setSearch("");
    setOpen(next);
  };

  const createFromSearch = async () => {
    const text = search;
    try {
      const id = await create(text);
      if (id !== null) onSelect(id);
    } catch (error) {
      (createFailureMessage ? reportErrorToUser(createFailureMessage) : logError("Failed to create object"))(error);
    }
    setSearch("");
  };

  return (
    <Popover open={open} onOpenChange={onOpenChange}>
      <PopoverTrigger asChild>{children}</PopoverTrigger>
      <PopoverContent className="w-64 p-0" align="start" aria-label={placeholder}>
        <Command
          onKeyDown={(event) => {
            // The list chooses its highlighted row on Enter; with no row left, Enter makes what was typed.
            if (event.key !== "Enter" || search.trim() === "") return;
            if (event.currentTarget.querySelector("[cmdk-item]")) return;
            event.preventDefault();
            void createFromSearch();
          }}
        >
          <CommandInput placeholder={placeholder} value={search} onValueChange={setSearch} />
          <CommandList>
            <CommandGroup>
              {rows.map((row) => (
                <CommandItem key={row.id} value={row.id} keywords={row.keywords} onSelect={() => onSelect(row.id)}>
                  {row.badge}
                  {selectedIds.includes(row.id) && <CheckIcon aria-label="Selected" className="ml-auto" />}
                </CommandItem>
              ))}
            </CommandGroup>
          </CommandList>
          <WhenNothingMatches>
            <div className="p-1">
              <Button
                variant="ghost"
                size="sm"
                className="w-full justify-start truncate"
                disabled={search.trim() === ""}
                onClick={() => void createFromSearch()}
              >
                {createLabel(search)}
              </Button>
            </div>
          </WhenNothingMatches>
        </Command>
      </PopoverContent>
    </Popover>
  );
}

/**
 * Its children while the command list shows no row. They stand beside the list, not in it: a list box holds
 * only its options, so a button there is hidden from screen readers' list navigation.
 */
function WhenNothingMatches({ children }: { children: ReactNode }) {
  const nothing = useCommandState((state) => state.filtered.count === 0);
  return nothing ? children : null;
}

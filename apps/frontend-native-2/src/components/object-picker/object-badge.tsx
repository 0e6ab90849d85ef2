import { XIcon } from "lucide-react";
import type { CSSProperties, ReactNode } from "react";
import { badgeVariants } from "@/components/ui/badge";
import { cn } from "@/lib/utils";

export interface ObjectBadgeProps {
  /** What stands before the name: an icon, or a control such as a checkbox. */
  icon: ReactNode;
  name: string;
  /** Opens the object; the badge is a plain label without it. */
  onOpen?: () => void;
  /** Shows the remove button, which calls this without opening the object. */
  onDelete?: () => void;
  /** Extra classes of the name. */
  nameClassName?: string;
  style?: CSSProperties;
}

/** The small outlined badge of a tag, collection or todo item. */
export function ObjectBadge({ icon, name, onOpen, onDelete, nameClassName, style }: ObjectBadgeProps) {
  return (
    <div
      role={onOpen ? "button" : undefined}
      tabIndex={onOpen ? 0 : undefined}
      onClick={onOpen}
      onKeyDown={
        onOpen
          ? (event) => {
              // Enter on the remove button or a checkbox inside is theirs, not the badge's.
              if (event.key === "Enter" && event.target === event.currentTarget) onOpen();
            }
          : undefined
      }
      className={cn(
        badgeVariants({ variant: "outline" }),
        "gap-1 font-normal transition-transform duration-200 hover:scale-105 [&_svg]:size-3 [&_svg]:shrink-0",
        onOpen && "cursor-pointer",
      )}
      style={style}
    >
      {icon}
      <span className={cn("max-w-[120px] truncate", nameClassName)}>{name}</span>
      {onDelete && (
        <button
          type="button"
          aria-label={`Remove ${name}`}
          className="flex size-4 items-center justify-center rounded-full hover:bg-destructive hover:text-destructive-foreground"
          onClick={(event) => {
            event.stopPropagation();
            onDelete();
          }}
        >
          <XIcon />
        </button>
      )}
    </div>
  );
}

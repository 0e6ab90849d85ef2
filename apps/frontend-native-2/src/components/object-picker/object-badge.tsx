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

/**
 * The small outlined badge of a tag, collection or todo item. The name is the button that opens the object, a
 * sibling of the control before it and of the remove button, so no control holds another; a click anywhere
 * else on the badge opens it too.
 */
export function ObjectBadge({ icon, name, onOpen, onDelete, nameClassName, style }: ObjectBadgeProps) {
  const nameClass = cn("max-w-[120px] truncate", nameClassName);
  return (
    <div
      data-object-badge=""
      onClick={onOpen}
      className={cn(
        badgeVariants({ variant: "outline" }),
        "gap-1 font-normal transition-transform duration-200 hover:scale-105 [&_svg]:size-3 [&_svg]:shrink-0",
        onOpen && "cursor-pointer",
      )}
      style={style}
    >
      {icon}
      {onOpen ? (
        <button
          type="button"
          data-badge-name=""
          className={cn(nameClass, "rounded-sm focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-ring")}
          onClick={(event) => {
            event.stopPropagation();
            onOpen();
          }}
        >
          {name}
        </button>
      ) : (
        <span data-badge-name="" className={nameClass}>
          {name}
        </span>
      )}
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

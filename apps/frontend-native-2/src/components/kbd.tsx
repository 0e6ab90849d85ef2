import type { ComponentProps } from "react";
import { cn } from "@/lib/utils";

/** A key cap. */
export function Kbd({ className, ...props }: ComponentProps<"kbd">) {
  return (
    <kbd
      className={cn(
        "inline-flex items-center justify-center rounded bg-muted px-1 font-sans text-xs font-semibold text-muted-foreground",
        className,
      )}
      {...props}
    />
  );
}

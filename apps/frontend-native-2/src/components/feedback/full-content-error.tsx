import { AlertCircleIcon } from "lucide-react";
import { Glows } from "@/components/feedback/full-content-loading";
import { Button } from "@/components/ui/button";
import { dragRegion } from "@/lib/drag-region";
import { cn } from "@/lib/utils";

export interface FullContentErrorProps {
  title?: string;
  message?: string;
  actionText?: string;
  onAction?: () => void;
  /** Extra classes; the shell's OS corner class goes here and wins over the default corners. */
  className?: string;
}

/** Full-window error screen; the action button shows only when `onAction` is given. */
export function FullContentError({
  title = "An error occurred",
  message = "We're sorry, but something went wrong. Our team has been notified.",
  actionText = "Try Again",
  onAction,
  className,
}: FullContentErrorProps) {
  return (
    <div
      {...dragRegion}
      className={cn(
        "relative flex h-full w-full items-center justify-center overflow-hidden rounded-md bg-background p-4",
        className,
      )}
    >
      <Glows tone="destructive" />
      <div {...dragRegion} className="relative flex max-w-md flex-col items-center gap-4 text-center">
        <AlertCircleIcon className="h-16 w-16 animate-bounce text-destructive" />
        <h1 className="text-2xl font-bold">{title}</h1>
        <p className="text-muted-foreground">{message}</p>
        {onAction && (
          <Button className="bg-accent text-accent-foreground hover:bg-accent/90" onClick={onAction}>
            {actionText}
          </Button>
        )}
      </div>
    </div>
  );
}

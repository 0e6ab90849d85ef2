import { cn } from "@/lib/utils";

/** A small grey ring turning once per second. */
export function Spinner({ className }: { className?: string }) {
  return (
    <div
      role="status"
      aria-label="Loading"
      className={cn(
        "h-6 w-6 animate-spin rounded-full border-4 border-gray-400 border-t-transparent [animation-timing-function:linear]",
        className,
      )}
    />
  );
}

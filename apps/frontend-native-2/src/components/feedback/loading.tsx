import { Loader2Icon } from "lucide-react";
import type { ReactNode } from "react";
import { Spinner } from "@/components/feedback/spinner";
import { cn } from "@/lib/utils";

/** Centred children, or a spinner when there are none. */
export function Loading({ className, children }: { className?: string; children?: ReactNode }) {
  return (
    <div className={cn("flex h-full w-full items-center justify-center", className)}>
      {children ?? <Spinner />}
    </div>
  );
}

/** The children, veiled with a spinner over them while `isLoading`. */
export function LoadingOverlay({ isLoading, children }: { isLoading: boolean; children: ReactNode }) {
  return (
    <div className="relative">
      {children}
      {isLoading && (
        <div
          data-testid="loading-overlay"
          className="absolute inset-0 flex items-center justify-center bg-background/50"
        >
          <Loader2Icon className="h-8 w-8 animate-spin" />
        </div>
      )}
    </div>
  );
}

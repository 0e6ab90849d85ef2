import type { ReactNode } from "react";
import { dragRegion } from "@/lib/drag-region";
import { cn } from "@/lib/utils";

/** Pulsing blurred glows over the upper-left and lower-right quarters. */
export function Glows({ colorClassName }: { colorClassName: string }) {
  return (
    <>
      <div
        {...dragRegion}
        className={cn("absolute left-0 top-0 h-1/2 w-1/2 animate-pulse rounded-full blur-3xl", colorClassName)}
      />
      <div
        {...dragRegion}
        className={cn(
          "absolute bottom-0 right-0 h-1/2 w-1/2 animate-pulse rounded-full blur-3xl",
          colorClassName,
        )}
      />
    </>
  );
}

/** Full-window loading screen; all of it drags the window. */
export function FullContentLoading({ className, children }: { className?: string; children?: ReactNode }) {
  return (
    <div
      {...dragRegion}
      className={cn("relative flex h-full w-full items-center justify-center overflow-hidden bg-background", className)}
    >
      <Glows colorClassName="bg-primary/20" />
      <div {...dragRegion} className="relative text-xl font-medium">
        {children ?? "Loading..."}
      </div>
    </div>
  );
}

/** Loading screen shown while the authentication client starts. */
export function AuthLoading() {
  return <FullContentLoading>Loading authentication provider...</FullContentLoading>;
}

import type { ReactNode } from "react";
import { osType } from "@/auth/shell-bridge";
import { dragRegion } from "@/lib/drag-region";
import { getShellOsStyles } from "@/lib/shell-os-styles";
import { cn } from "@/lib/utils";
import { useCoreAppState } from "@/state/core-app-state";

/** Height of the main area for the given number of 2rem bars (header, footer). */
export function mainAreaHeight(bars: number): string {
  return bars === 0 ? "100%" : `calc(100% - ${bars * 2}rem)`;
}

/** The window frame: a bordered column with the header (the drag area), the content and an optional footer. */
export function ShellShell({ header, footer, children }: { header?: ReactNode; footer?: ReactNode; children: ReactNode }) {
  const isInFocus = useCoreAppState((s) => s.isInFocus);
  const isMac = osType() === "macos";
  const bars = (header ? 1 : 0) + (footer ? 1 : 0);
  return (
    <div
      data-testid="window-frame"
      data-focused={isInFocus}
      className={cn(
        "flex h-full w-full flex-col border",
        isInFocus ? "border-primary" : "border-border",
        getShellOsStyles(osType()),
      )}
    >
      <header
        {...dragRegion}
        className={cn(
          "sticky top-0 z-30 bg-sidebar shadow-sm sm:static",
          isMac && "rounded-t-[0.75rem]",
          header && "px-1",
        )}
      >
        {header && <div className="flex h-8 w-full">{header}</div>}
      </header>
      <main
        className={cn("overflow-hidden", isMac && !header && "rounded-t-xl", isMac && !footer && "rounded-b-xl")}
        style={{ height: mainAreaHeight(bars) }}
      >
        {children}
      </main>
      {footer && (
        <footer {...dragRegion} className={cn("h-8 bg-sidebar px-4", isMac && "rounded-b-xl")}>
          {footer}
        </footer>
      )}
    </div>
  );
}

import { Children, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { osType } from "@/auth/shell-bridge";
import { dragRegion } from "@/lib/drag-region";
import { cn } from "@/lib/utils";

/**
 * The title row: three drag areas, the middle component in the centre. The side
 * component is lifted out of the row into a fixed box above the title strip: top-left,
 * or top-right on macOS.
 */
export function AppMainTitle({ middle, side }: { middle?: ReactNode; side: ReactNode }) {
  const isMac = osType() === "macos";
  return (
    <div {...dragRegion} className="flex h-8 w-full">
      <div {...dragRegion} className="w-24 shrink-0" />
      <div {...dragRegion} className="flex min-w-0 flex-1 items-center justify-center text-sm">
        {middle ?? <span />}
      </div>
      <div {...dragRegion} className="w-24 shrink-0" />
      {createPortal(
        <div
          data-testid="header-controls"
          className={cn("fixed z-[101] bg-transparent", isMac ? "right-px top-px" : "left-0 top-0 p-[3px]")}
        >
          {side}
        </div>,
        document.body,
      )}
    </div>
  );
}

/**
 * The header's controls in the order a reader meets them, left to right, from their order as listed
 * (update status first, settings last): as listed on macOS, reversed elsewhere. The row's own order is the
 * drawn one, so Tab and screen readers follow what is seen.
 */
export function inDrawnOrder<T>(listed: T[]): T[] {
  return osType() === "macos" ? listed : [...listed].reverse();
}

/** The row of header controls, given in their listed order; on systems other than macOS it reads from right to left. */
export function HeaderControls({ children }: { children: ReactNode }) {
  const isMac = osType() === "macos";
  return (
    <div className={cn("flex h-8 items-center gap-2 overflow-hidden", isMac ? "mr-1" : "ml-1")}>
      {inDrawnOrder(Children.toArray(children))}
    </div>
  );
}

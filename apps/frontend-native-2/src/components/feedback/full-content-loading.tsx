import type { ReactNode } from "react";
import { dragRegion } from "@/lib/drag-region";
import { cn } from "@/lib/utils";

/** Changes of the glows' pulse per second (each half of the two-second pulse takes one second). */
const PULSE_STEPS_PER_SECOND = 6;

/**
 * Two pulsing, strongly blurred glows of the theme colour `tone` at 20%, centred in the upper-left
 * and lower-right quarters. Each glow is a radial gradient that fades out well past its quarter,
 * which looks like a blurred disc without a blur filter, and the pulse changes in a few steps a
 * second: the web view paints without compositing layers, so every change of the glows repaints
 * them (a filter would be recomputed on every frame), work that the page's loading waits behind.
 */
export function Glows({ tone }: { tone: "primary" | "destructive" }) {
  const color = (alpha: number) => `hsl(var(--${tone}) / ${alpha})`;
  const glow = {
    backgroundImage: `radial-gradient(closest-side, ${color(0.2)}, ${color(0.2)} 30%, ${color(0.1)} 60%, transparent)`,
    animationTimingFunction: `steps(${PULSE_STEPS_PER_SECOND})`,
  };
  return (
    <>
      <div {...dragRegion} className="absolute -left-[20%] -top-[20%] h-[90%] w-[90%] animate-pulse" style={glow} />
      <div {...dragRegion} className="absolute -bottom-[20%] -right-[20%] h-[90%] w-[90%] animate-pulse" style={glow} />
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
      <Glows tone="primary" />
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

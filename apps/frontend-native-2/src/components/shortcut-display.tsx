import { parseShortcut, shortcutToSym, type Shortcut } from "@sundew/utils";
import { useEffect } from "react";
import { Kbd } from "@/components/kbd";
import { logger } from "@/logger";
import { cn } from "@/lib/utils";

// Badges always show the macOS symbols, whatever system the application runs on.
const toSym = shortcutToSym("macos");

/** A key-cap badge for a parsed shortcut. */
export function ShortcutDisplay({ shortcut, className }: { shortcut: Shortcut; className?: string }) {
  return (
    <Kbd className={cn("gap-[0.2em] bg-background dark:bg-muted", className)}>
      {shortcut.map((part, i) => (
        <span key={i}>{toSym([part])}</span>
      ))}
    </Kbd>
  );
}

/** A key-cap badge for a shortcut string, or "Invalid shortcut" (logged) when it does not parse. */
export function ShortcutStringDisplay({ shortcutStr, className }: { shortcutStr: string; className?: string }) {
  const parsed = parseShortcut(shortcutStr);
  const error = parsed.error;
  useEffect(() => {
    if (error) logger().error("Failed to parse shortcut", { error });
  }, [error?.message]);
  if (parsed.error) return <span className="text-muted-foreground">Invalid shortcut</span>;
  return <ShortcutDisplay shortcut={parsed.result} className={className} />;
}

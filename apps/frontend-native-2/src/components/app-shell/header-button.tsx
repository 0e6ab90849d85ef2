import { ShortcutStringDisplay } from "@/components/shortcut-display";
import { Button } from "@/components/ui/button";

/** A header button: its label and the key-cap badge of its shortcut. */
export function HeaderButton({ label, shortcut, onClick }: { label: string; shortcut: string; onClick(): void }) {
  return (
    <Button variant="ghost" size="xs" className="h-5 px-1 dark:text-primary-foreground/60" onClick={onClick}>
      {label}
      <ShortcutStringDisplay shortcutStr={shortcut} className="ml-2" />
    </Button>
  );
}

import type { ReactNode } from "react";
import { AppMainTitle, HeaderControls } from "@/components/app-shell/app-main-title";
import { InvitationsButton } from "@/components/app-shell/invitations-button";
import { LoggedInSettingsMenu, LoggedOutSettingsMenu } from "@/components/app-shell/settings-menu";
import { ShortcutStringDisplay } from "@/components/shortcut-display";
import { Button } from "@/components/ui/button";
import { ShellShell } from "@/components/app-shell/shell-shell";
import { useCoreAppState } from "@/state/core-app-state";

function FocusAppButton() {
  const toggleMainWindow = useCoreAppState((s) => s.toggleMainWindow);
  return (
    <Button
      variant="ghost"
      size="xs"
      className="h-5 px-1 dark:text-primary-foreground/60"
      onClick={() => toggleMainWindow()}
    >
      Focus App
      <ShortcutStringDisplay shortcutStr="cmd+esc" className="ml-2" />
    </Button>
  );
}

/** The frame of the signed-in area: invitations, "Focus App" while unfocused, the settings menu. */
export function AppLoggedInMinShell({ children }: { children: ReactNode }) {
  const isInFocus = useCoreAppState((s) => s.isInFocus);
  const header = (
    <AppMainTitle
      side={
        <HeaderControls>
          <InvitationsButton />
          {!isInFocus && <FocusAppButton />}
          <LoggedInSettingsMenu />
        </HeaderControls>
      }
    />
  );
  return <ShellShell header={header}>{children}</ShellShell>;
}

/** The frame of the sign-in screen: only the signed-out settings menu. */
export function AppLoggedOutMinShell({ children }: { children: ReactNode }) {
  const header = (
    <AppMainTitle
      side={
        <div className="flex h-8 items-center gap-2 overflow-hidden">
          <LoggedOutSettingsMenu />
        </div>
      }
    />
  );
  return <ShellShell header={header}>{children}</ShellShell>;
}

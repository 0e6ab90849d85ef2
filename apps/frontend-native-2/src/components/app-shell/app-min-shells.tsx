import type { ReactNode } from "react";
import { AppMainTitle, HeaderControls } from "@/components/app-shell/app-main-title";
import { InvitationsButton } from "@/components/app-shell/invitations-button";
import { LoggedInSettingsMenu, LoggedOutSettingsMenu } from "@/components/app-shell/settings-menu";
import { HeaderButton } from "@/components/app-shell/header-button";
import { useLocationKind } from "@/components/app-shell/location-kind";
import { WorkspaceHeaderButtons } from "@/components/app-shell/workspace-header-buttons";
import { toggleVisibilityHotkey } from "@/hotkeys/hotkey-table";
import { ShellShell } from "@/components/app-shell/shell-shell";
import { useCoreAppState } from "@/state/core-app-state";
import { UpdateStatus } from "@/updater/update-status";

/**
 * The frame of the signed-in area: the update status; invitations; the workspace buttons while the
 * window has the focus inside a note; "Focus App" while it has not; the settings menu.
 */
export function AppLoggedInMinShell({ children }: { children: ReactNode }) {
  const isInFocus = useCoreAppState((s) => s.isInFocus);
  const toggleMainWindow = useCoreAppState((s) => s.toggleMainWindow);
  const locationKind = useLocationKind();
  const header = (
    <AppMainTitle
      side={
        <HeaderControls>
          <UpdateStatus />
          <InvitationsButton />
          {isInFocus && locationKind === "workspace" && <WorkspaceHeaderButtons />}
          {!isInFocus && (
            <HeaderButton label="Focus App" shortcut={toggleVisibilityHotkey.toggleVisibility} onClick={toggleMainWindow} />
          )}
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

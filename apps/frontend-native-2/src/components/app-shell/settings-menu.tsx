import { useClerk } from "@clerk/clerk-react";
import { Link, useNavigate, useParams } from "@tanstack/react-router";
import { CogIcon, ExternalLinkIcon, LogOutIcon, PowerIcon, RotateCwIcon, UploadIcon, UserIcon, UsersIcon } from "lucide-react";
import { useState, type ReactNode } from "react";
import { VersionDialog } from "@/components/app-shell/version-dialog";
import { DropdownModeToggle } from "@/components/theme/dropdown-mode-toggle";
import { Button } from "@/components/ui/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/components/ui/dropdown-menu";
import { APP_VERSION, PROFILE_URL, WEB_APP_URL } from "@/env";
import { logError } from "@/logger";
import { cn } from "@/lib/utils";
import { exitApp, relaunchApp } from "@/state/shell-commands";

// The menu item and the button of the UI kit size every icon inside them at 1rem through a
// descendant selector, which outranks a plain class on the icon: these sizes are marked important.
const iconClass = "size-5! text-purple-500";

function SettingsTrigger({ className }: { className?: string }) {
  return (
    <DropdownMenuTrigger asChild>
      <Button
        variant="ghost"
        aria-label="Settings"
        className={cn("size-6 p-0 hover:bg-sidebar-accent hover:text-sidebar-accent-foreground", className)}
      >
        <CogIcon className="size-5! text-muted-foreground" />
      </Button>
    </DropdownMenuTrigger>
  );
}

function MenuContent({ children }: { children: ReactNode }) {
  return (
    <DropdownMenuContent className="w-64 border-purple-500/20 bg-neutral-100 shadow-lg dark:bg-neutral-800">
      {children}
    </DropdownMenuContent>
  );
}

/** Theme, "Restart", "Shutdown" and the version item: the group both menus end with. */
function SystemItems({ onShowVersion }: { onShowVersion(): void }) {
  return (
    <>
      <DropdownMenuLabel className="font-medium">System</DropdownMenuLabel>
      <DropdownModeToggle iconClassName={iconClass} />
      <DropdownMenuItem onSelect={() => relaunchApp().catch(logError("RestartAppButton: failed to restart app"))}>
        <RotateCwIcon className={iconClass} />
        Restart
      </DropdownMenuItem>
      <DropdownMenuItem onSelect={() => exitApp().catch(logError("RestartAppButton: failed to shutdown app"))}>
        <PowerIcon className={iconClass} />
        Shutdown
      </DropdownMenuItem>
      <DropdownMenuSeparator />
      <DropdownMenuItem onSelect={onShowVersion}>
        <span className="font-medium text-purple-500">Version:</span>
        {APP_VERSION}
      </DropdownMenuItem>
    </>
  );
}

/** The settings menu of the sign-in screen. */
export function LoggedOutSettingsMenu() {
  const [versionOpen, setVersionOpen] = useState(false);
  return (
    <>
      <DropdownMenu>
        <SettingsTrigger className="mr-1" />
        <MenuContent>
          <SystemItems onShowVersion={() => setVersionOpen(true)} />
        </MenuContent>
      </DropdownMenu>
      <VersionDialog open={versionOpen} onOpenChange={setVersionOpen} />
    </>
  );
}

/** The settings menu of the signed-in area: import, account, workspaces, sign-out, then the system group. */
export function LoggedInSettingsMenu() {
  const [versionOpen, setVersionOpen] = useState(false);
  const clerk = useClerk();
  const navigate = useNavigate();
  const workspaceId = useParams({ strict: false }).workspaceId;

  const signOut = async () => {
    await clerk.signOut();
    await navigate({ to: "/signin" });
  };

  return (
    <>
      <DropdownMenu>
        <SettingsTrigger />
        <MenuContent>
          {workspaceId && (
            <DropdownMenuItem asChild>
              <a href={`${WEB_APP_URL}/${workspaceId}/import`} target="_blank" rel="noopener noreferrer">
                <UploadIcon className={iconClass} />
                Import Notes
                <ExternalLinkIcon className="ml-auto" />
              </a>
            </DropdownMenuItem>
          )}
          <DropdownMenuSeparator />
          <DropdownMenuLabel className="font-medium">My Account</DropdownMenuLabel>
          <DropdownMenuItem asChild>
            <a href={PROFILE_URL} target="_blank" rel="noopener noreferrer">
              <UserIcon className={iconClass} />
              Account
              <ExternalLinkIcon className="ml-auto" />
            </a>
          </DropdownMenuItem>
          <DropdownMenuItem asChild>
            <Link to="/app/mgmt/workspace-select">
              <UsersIcon className={iconClass} />
              Workspaces
            </Link>
          </DropdownMenuItem>
          <DropdownMenuItem onSelect={() => void signOut().catch(logError("Failed to sign out"))}>
            <LogOutIcon className={iconClass} />
            Sign out
          </DropdownMenuItem>
          <DropdownMenuSeparator />
          <SystemItems onShowVersion={() => setVersionOpen(true)} />
        </MenuContent>
      </DropdownMenu>
      <VersionDialog open={versionOpen} onOpenChange={setVersionOpen} />
    </>
  );
}

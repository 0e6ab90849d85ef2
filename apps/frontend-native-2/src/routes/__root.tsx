import { withProfiler } from "@sentry/react";
import { createRootRoute, HeadContent, Outlet, Scripts, type ErrorComponentProps } from "@tanstack/react-router";
import { useEffect } from "react";
import { AppClerkLoader } from "@/auth/app-clerk-loader";
import { osType } from "@/auth/shell-bridge";
import { AppGlobalHotKeys } from "@/hotkeys/global-app-hotkeys";
import { FullContentError } from "@/components/feedback/full-content-error";
import { useTheme } from "@/components/theme/use-theme";
import { Toaster } from "@/components/ui/toaster";
import { getShellOsStyles } from "@/lib/shell-os-styles";
import { createDecorations, needsTitleBar } from "@/patching/title-bar";
import { cn } from "@/lib/utils";
import { logger } from "@/logger";
import { AppEventListeners } from "@/state/app-event-listeners";

/** Keeps the stored theme applied; once, the OS frame class and a transparent document background. */
function AppToplevelStyles() {
  useTheme();
  useEffect(() => {
    const frameClass = getShellOsStyles(osType());
    if (frameClass) document.documentElement.classList.add(frameClass);
    if (needsTitleBar(osType())) createDecorations();
    document.documentElement.style.background = "transparent";
  }, []);
  return null;
}

function AppFrame() {
  return (
    <>
      <HeadContent />
      <AppToplevelStyles />
      <AppClerkLoader>
        <Outlet />
      </AppClerkLoader>
      <AppEventListeners />
      <AppGlobalHotKeys />
      <Toaster />
      <Scripts />
    </>
  );
}

/** The application frame, measured by crash reporting. */
const MainApp = withProfiler(AppFrame);

/** Any error that escapes a route: logged, and a full reload from "/" as the way out. */
export function ErrorComponent({ error, info }: ErrorComponentProps) {
  useEffect(() => {
    logger().error("Root error boundary", { error, info });
  }, [error, info]);
  return (
    <div className={cn("h-full w-full bg-background", getShellOsStyles(osType()))}>
      <FullContentError
        title="Unexpected Error"
        message="We're sorry, but something went wrong. Our team has been notified."
        actionText="Reload Application"
        onAction={() => {
          window.location.href = "/";
        }}
      />
    </div>
  );
}

export const Route = createRootRoute({
  head: () => ({
    meta: [
      { charSet: "utf-8" },
      { name: "viewport", content: "width=device-width, initial-scale=1" },
      { title: "sundew" },
      { name: "description", content: "Your work journal that thinks with you" },
    ],
    links: [{ rel: "icon", href: "/favicon.ico" }],
  }),
  component: MainApp,
  errorComponent: ErrorComponent,
});

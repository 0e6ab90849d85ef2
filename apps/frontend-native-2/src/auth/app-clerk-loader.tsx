import { ClerkProvider } from "@clerk/clerk-react";
import { usePostHog } from "posthog-js/react";
import { useRouter } from "@tanstack/react-router";
import { Suspense, use, useEffect, type ReactNode } from "react";
import { followSignedInUser } from "@/auth/clerk-analytics";
import { initClerk, type InitClerkLogger, type LoadedClerk } from "@/auth/init-clerk";
import { GenericAppLoading } from "@/components/feedback/generic-app-loading";
import { forgetKeptSearch } from "@/components/open-note/forget-kept-search";
import { logError, logger } from "@/logger";
import { storedLatestWorkspace } from "@/state/use-latest-selected-workspace";

const clerkLogger: InitClerkLogger = {
  debug: (message, properties) => logger().debug(message, properties),
  info: (message, properties) => logger().info(message, properties),
  warn: (message, properties) => logger().warn(message, properties),
  error: (message, properties) => logger().error(message, properties),
};

/**
 * A client listener: once nobody is signed in (signed out here, or a session that ended while the program was
 * closed), the search's kept copies of the notes' text are deleted from this computer.
 */
export function forgetKeptSearchWhenSignedOut(forget: () => Promise<void> = forgetKeptSearch) {
  return ({ user }: { user?: unknown }) => {
    if (user === null) forget().catch(logError("Failed to delete the kept search"));
  };
}

/**
 * The loaded client: analytics follows its user, the kept search goes with a sign-out, and the SDK's provider
 * makes it the page's client.
 */
export function AppWithClerk({ clerk, children }: { clerk: LoadedClerk; children: ReactNode }) {
  const analytics = usePostHog();
  useEffect(() => clerk.addListener(followSignedInUser(analytics)), [clerk, analytics]);
  useEffect(() => clerk.addListener(forgetKeptSearchWhenSignedOut()), [clerk]);
  return (
    <ClerkProvider Clerk={clerk} publishableKey={clerk.publishableKey}>
      {children}
    </ClerkProvider>
  );
}

function LoadedClerkApp({ clerkPromise, children }: { clerkPromise: Promise<LoadedClerk>; children: ReactNode }) {
  // A rejected start reaches the root error page.
  const clerk = use(clerkPromise);
  return <AppWithClerk clerk={clerk}>{children}</AppWithClerk>;
}

/** The screens a signed-in start goes through to its first note. */
const WORKSPACE_SCREENS = ["/app", "/app/", "/app/$workspaceId", "/app/$workspaceId/", "/app/$workspaceId/$entryId/"] as const;

/**
 * After a signed-in session (a workspace was opened last), the code of the workspace's screens is fetched and
 * run, and the sync layer's crypto module started, while the authentication client starts, so that they draw
 * as soon as the user is known instead of each loading its chunk then.
 */
function useWorkspaceScreensEarly() {
  const router = useRouter();
  useEffect(() => {
    if (!storedLatestWorkspace()) return;
    for (const id of WORKSPACE_SCREENS) void router.loadRouteChunk(router.routesById[id])?.catch(() => undefined);
    // A failed start is the sync provider's to report: its own start waits for this one.
    void import("@/state/sync-crypto").then(({ startSyncCrypto }) => startSyncCrypto()).catch(() => undefined);
  }, [router]);
}

/** Starts the authentication client through the shell; the splash shows until it is ready. */
export function AppClerkLoader({ children }: { children: ReactNode }) {
  const clerkPromise = initClerk({}, clerkLogger);
  useWorkspaceScreensEarly();
  return (
    <Suspense fallback={<GenericAppLoading />}>
      <LoadedClerkApp clerkPromise={clerkPromise}>{children}</LoadedClerkApp>
    </Suspense>
  );
}

import { useUser } from "@clerk/clerk-react";
import { createFileRoute, Navigate } from "@tanstack/react-router";
import { useEffect } from "react";
import { forgetSignedOutSyncSecret } from "@/auth/signed-out-sync-secret";
import { AppLoggedOutMinShell } from "@/components/app-shell/app-min-shells";
import { SignInSection } from "@/components/sign-in/sign-in-section";
import { useLatestSelectedWorkspace } from "@/state/use-latest-selected-workspace";

/** Sign-in and sign-up with an e-mail code; a signed-in user goes on to "/app". */
function SignInScreen() {
  const [latestWorkspaceId, setLatestWorkspaceId] = useLatestSelectedWorkspace();
  const { isLoaded, user } = useUser();
  const signedIn = user != null;

  useEffect(() => {
    if (latestWorkspaceId !== null && !signedIn) setLatestWorkspaceId(null);
  }, [latestWorkspaceId, signedIn, setLatestWorkspaceId]);

  // Whoever signs in next opens their own sync account, not the one an ended session left on this computer.
  useEffect(() => {
    if (isLoaded && !signedIn) forgetSignedOutSyncSecret();
  }, [isLoaded, signedIn]);

  if (signedIn) return <Navigate to="/app" />;
  return (
    <AppLoggedOutMinShell>
      <SignInSection />
    </AppLoggedOutMinShell>
  );
}

export const Route = createFileRoute("/(auth)/signin")({ component: SignInScreen });

import { useAuth } from "@clerk/clerk-react";
import { createFileRoute, Navigate, Outlet } from "@tanstack/react-router";
import { AppSignedIn } from "@/auth/app-signed-in";
import { AuthLoading } from "@/components/feedback/full-content-loading";

/** The signed-in gate: the providers for a signed-in user, "/signin" for anyone else. */
function SignedInGate() {
  const { isLoaded, isSignedIn } = useAuth();
  if (!isLoaded) {
    return (
      <div className="h-full w-full">
        <AuthLoading />
      </div>
    );
  }
  if (!isSignedIn) return <Navigate to="/signin" />;
  return (
    <AppSignedIn>
      <Outlet />
    </AppSignedIn>
  );
}

export const Route = createFileRoute("/app")({ component: SignedInGate });

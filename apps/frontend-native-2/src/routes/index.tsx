import { useAuth } from "@clerk/clerk-react";
import { createFileRoute, Navigate } from "@tanstack/react-router";
import { GenericAppLoading } from "@/components/feedback/generic-app-loading";

/** The start: signed-in users go to "/app", everyone else to "/signin"; the splash meanwhile. */
function StartRedirect() {
  const { isLoaded, isSignedIn } = useAuth();
  return (
    <div className="h-full w-full">
      <GenericAppLoading />
      {isLoaded && <Navigate to={isSignedIn ? "/app" : "/signin"} />}
    </div>
  );
}

export const Route = createFileRoute("/")({ component: StartRedirect });

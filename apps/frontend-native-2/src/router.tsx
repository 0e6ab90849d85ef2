import { createRootRoute, createRoute, createRouter, Outlet } from "@tanstack/react-router";
import { useTheme } from "@/components/theme/use-theme";
import { Toaster } from "@/components/ui/toaster";

// Placeholder route tree until the application's routes exist; replace with the generated tree.
function PlaceholderRoot() {
  // Applies the stored theme at start-up.
  useTheme();
  return (
    <>
      <Outlet />
      <Toaster />
    </>
  );
}

const rootRoute = createRootRoute({ component: PlaceholderRoot });

const indexRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/",
  component: () => (
    <div data-testid="placeholder" className="p-4 text-foreground">
      Notes - sundew
    </div>
  ),
});

export const routeTree = rootRoute.addChildren([indexRoute]);

export function createAppRouter() {
  return createRouter({ routeTree });
}

export type AppRouter = ReturnType<typeof createAppRouter>;

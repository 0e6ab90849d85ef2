import { createFileRoute } from "@tanstack/react-router";
import { MainScreen } from "@/components/main-screen/main-screen";

/** The main screen of one note. */
function RouteComponent() {
  const { entryId } = Route.useParams();
  return <MainScreen entryId={entryId} />;
}

export const Route = createFileRoute("/app/$workspaceId/$entryId/")({ component: RouteComponent });

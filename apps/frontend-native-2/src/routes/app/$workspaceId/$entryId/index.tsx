import { createFileRoute } from "@tanstack/react-router";

/** The main screen of one note; its layouts, editor and chat come with the notes screens. */
function EntryScreen() {
  const { entryId } = Route.useParams();
  return <div data-testid="entry-screen" data-entry-id={entryId} className="h-full w-full" />;
}

export const Route = createFileRoute("/app/$workspaceId/$entryId/")({ component: EntryScreen });

import { Entry } from "@sundew/jazz-schema";
import { htmlToMd } from "@sundew/utils";
import { useCoState } from "jazz-tools/react";
import { sundewMarkdownComponents } from "@/components/markdown/sundew-markdown-components";
import { Markdown } from "@/components/ui/markdown";

function NotePreviewInner({ markdown, noteId }: { markdown: string; noteId: string }) {
  return (
    <Markdown id={noteId} className="prose-sm dark:prose-invert max-w-none break-words" components={sundewMarkdownComponents}>
      {markdown}
    </Markdown>
  );
}

/** The whole note rendered as markdown; nothing while it loads. */
export function NotePreview({ noteId }: { noteId: string }) {
  const html = useCoState(Entry, noteId, {
    resolve: { text: true },
    select: (note) => (note.$isLoaded ? note.text.toString() : null),
  });
  if (html === null) return null;
  return <NotePreviewInner noteId={noteId} markdown={htmlToMd(html)} />;
}

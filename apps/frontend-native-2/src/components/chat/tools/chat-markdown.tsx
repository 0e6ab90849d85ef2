import { sundewMarkdownComponents } from "@/components/markdown/sundew-markdown-components";
import { Markdown } from "@/components/ui/markdown";

/** Markdown of the chat in the small prose style, with in-app object links and code blocks. */
export function ChatMarkdown({ children, id }: { children: string; id?: string }) {
  return (
    <Markdown id={id} className="prose-sm dark:prose-invert max-w-none break-words" components={sundewMarkdownComponents}>
      {children}
    </Markdown>
  );
}

import { NOTES_WEB_ORIGIN } from "@sundew/shared-model";
import type { ReactNode } from "react";
import type { Components } from "react-markdown";
import { CodeBlock } from "@/components/ui/code-block";
import { SundewObjectLink } from "./sundew-object-link.tsx";

/** The text of a code element's children, without the one newline a fence leaves at the end. */
function codeText(children: ReactNode): string {
  const text = Array.isArray(children) ? children.join("") : String(children ?? "");
  return text.replace(/\n$/, "");
}

/** Overrides for the chat and the note search: object addresses as in-app links, fenced code as code boxes. */
export const sundewMarkdownComponents: Components = {
  a: ({ href, id, children }) => {
    if (href?.startsWith(NOTES_WEB_ORIGIN)) {
      return (
        <span className="inline-block">
          <SundewObjectLink href={href}>{children}</SundewObjectLink>
        </span>
      );
    }
    // A footnote reference or its way back moves within the answer; it keeps its id so the other can point at it.
    if (href?.startsWith("#")) {
      return (
        <a href={href} id={id} className="text-purple-500 underline">
          {children}
        </a>
      );
    }
    return (
      <a href={href || undefined} target="_blank" rel="noopener noreferrer" className="text-purple-500 underline">
        {children}
      </a>
    );
  },
  pre: ({ children }) => <>{children}</>,
  code: ({ className, children }) => {
    const language = /language-(\w+)/.exec(className ?? "")?.[1];
    if (language) return <CodeBlock language={language} value={codeText(children)} />;
    return <code className="text-sm break-words whitespace-normal px-0.5">{children}</code>;
  },
};

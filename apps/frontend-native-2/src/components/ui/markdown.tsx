import { ImageIcon } from "lucide-react";
import { marked } from "marked";
import { memo, useId, useMemo } from "react";
import ReactMarkdown, { defaultUrlTransform, type Components } from "react-markdown";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";
import { CodeBlockCode } from "@/components/ui/code-block";
import { cn } from "@/lib/utils";

export interface MarkdownProps {
  /** The markdown text. */
  children: string;
  /** Keys the blocks; generated once per component when absent. */
  id?: string;
  className?: string;
  /** Rendering overrides by element name; the default overrides when absent. */
  components?: Components;
}

/**
 * Addresses a rendered link or image may keep: the renderer's default list (relative addresses, fragments and the
 * schemes http, https, irc, ircs, mailto and xmpp); anything else becomes empty.
 */
export function markdownUrlTransform(url: string): string {
  return defaultUrlTransform(url);
}

/**
 * A markdown image drawn as a link to its address, labelled by its alternative text: the image itself is never
 * fetched, so a note of another member or an answer cannot make the page call an address (and tell it who looked,
 * or carry note text in it) until the user opens the link.
 */
function MarkdownImageLink({ src, alt, title }: { src?: string | Blob; alt?: string; title?: string }) {
  const href = typeof src === "string" && src !== "" ? src : undefined;
  return (
    <a href={href} title={title} target="_blank" rel="noopener noreferrer" className="inline-flex items-center gap-1 text-purple-500 underline">
      <ImageIcon className="size-3 shrink-0" aria-hidden />
      {alt || href || "image"}
    </a>
  );
}

const REMARK_PLUGINS = [remarkGfm, remarkBreaks];

/** True when a code element is inline: no source position, or it starts and ends on one line. */
function isInlineCode(node: { position?: { start: { line: number }; end: { line: number } } } | undefined): boolean {
  const position = node?.position;
  return !position || position.start.line === position.end.line;
}

/** The default overrides: fenced code as a Shiki-highlighted card, everything else as usual. */
export const defaultMarkdownComponents: Components = {
  pre: ({ children }) => <>{children}</>,
  code: ({ node, className, children }) => {
    if (isInlineCode(node)) {
      return <code className="rounded bg-muted px-1 py-0.5 font-mono text-sm">{children}</code>;
    }
    const language = /language-(\w+)/.exec(className ?? "")?.[1] ?? "plaintext";
    return (
      <div className="my-2 overflow-hidden rounded-md border">
        <CodeBlockCode code={String(children ?? "")} language={language} />
      </div>
    );
  },
};

interface MarkdownBlockProps {
  content: string;
  components: Components;
}

// Re-rendered only when its own text changes, so a growing answer redraws its last block alone. Images are links
// whatever overrides are given.
const MarkdownBlock = memo(
  function MarkdownBlock({ content, components }: MarkdownBlockProps) {
    return (
      <ReactMarkdown
        remarkPlugins={REMARK_PLUGINS}
        components={{ ...components, img: MarkdownImageLink }}
        urlTransform={markdownUrlTransform}
      >
        {content}
      </ReactMarkdown>
    );
  },
  (previous, next) => previous.content === next.content,
);

/** Markdown text rendered block by block; raw HTML in it is shown as text. */
export const Markdown = memo(function Markdown({ children, id, className, components }: MarkdownProps) {
  const generatedId = useId();
  const blockId = id ?? generatedId;
  const blocks = useMemo(() => marked.lexer(children).map((token) => token.raw), [children]);
  return (
    <div className={cn(className)}>
      {blocks.map((block, index) => (
        <MarkdownBlock
          key={`${blockId}-block-${index}`}
          content={block}
          components={components ?? defaultMarkdownComponents}
        />
      ))}
    </div>
  );
});

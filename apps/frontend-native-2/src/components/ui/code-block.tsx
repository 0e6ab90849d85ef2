import { useEffect, useState } from "react";
import { LightAsync as SyntaxHighlighter } from "react-syntax-highlighter";
import { CopyTextButton } from "@/components/ui/copy-text-button";
import { highlighterLanguage } from "@/components/ui/highlight-languages";
import { highlightTheme } from "@/components/ui/highlight-theme";
import { highlightWithShiki } from "@/components/ui/shiki-highlight";
import { logger } from "@/logger";

export interface CodeBlockProps {
  language: string;
  value: string;
}

/**
 * A code box: the language and a copy button above the code, highlighted
 * with highlight.js grammars (each loaded from its own bundle chunk on first use).
 */
export function CodeBlock({ language, value }: CodeBlockProps) {
  return (
    <div className="not-prose my-2 overflow-hidden rounded-md border bg-black/60">
      <div className="flex items-center justify-between gap-2 border-b px-3 py-1">
        <span className="truncate text-xs text-muted-foreground">{language}</span>
        <CopyTextButton text={value} description="Copy code" buttonClassName="size-6" iconClassName="size-3" />
      </div>
      <div className="overflow-x-auto text-xs">
        <SyntaxHighlighter language={highlighterLanguage(language)} style={highlightTheme} customStyle={{ padding: "1rem", margin: 0 }}>
          {value}
        </SyntaxHighlighter>
      </div>
    </div>
  );
}

export interface CodeBlockCodeProps {
  code: string;
  language: string;
}

/** Highlighted HTML of `code`, or null until it is ready or when highlighting failed. */
function useShikiHtml(code: string, language: string): string | null {
  const [html, setHtml] = useState<{ code: string; language: string; html: string } | null>(null);
  useEffect(() => {
    if (code === "") return;
    let current = true;
    highlightWithShiki(code, language)
      .then((highlighted) => {
        if (current) setHtml({ code, language, html: highlighted });
      })
      .catch((error: unknown) => logger().debug("Code highlighting failed", { language, error }));
    return () => {
      current = false;
    };
  }, [code, language]);
  return html && html.code === code && html.language === language ? html.html : null;
}

/** Code highlighted by Shiki; the plain code until the highlighting is ready or when it fails. */
export function CodeBlockCode({ code, language }: CodeBlockCodeProps) {
  const html = useShikiHtml(code, language);
  const box = "overflow-x-auto text-[13px] [&>pre]:p-4";
  if (html === null) {
    return (
      <div className={box}>
        <pre>
          <code>{code}</code>
        </pre>
      </div>
    );
  }
  // Shiki escapes the code it renders; the markup is its own.
  return <div className={box} dangerouslySetInnerHTML={{ __html: html }} />;
}

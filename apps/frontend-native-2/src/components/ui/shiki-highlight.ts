import type { Highlighter } from "shiki";

const THEME = "github-light";

// The regular-expression engine in JavaScript: no WebAssembly module to
// fetch or instantiate, so highlighting works the same in every web view.
let highlighter: Promise<Highlighter> | undefined;

function getHighlighter(): Promise<Highlighter> {
  highlighter ??= Promise.all([import("shiki"), import("shiki/engine/javascript")]).then(
    ([{ createHighlighter }, { createJavaScriptRegexEngine }]) =>
      createHighlighter({ themes: [THEME], langs: [], engine: createJavaScriptRegexEngine() }),
  );
  return highlighter;
}

/**
 * `code` as Shiki's HTML in the "github-light" theme. The grammar is loaded
 * from its bundle chunk on first use; an unknown language rejects.
 */
export async function highlightWithShiki(code: string, language: string): Promise<string> {
  const shiki = await getHighlighter();
  if (!shiki.getLoadedLanguages().includes(language)) await shiki.loadLanguage(language as Parameters<Highlighter["loadLanguage"]>[0]);
  return shiki.codeToHtml(code, { lang: language, theme: THEME });
}

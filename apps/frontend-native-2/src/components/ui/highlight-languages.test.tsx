import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { render, waitFor } from "@testing-library/react";
import { CodeBlock } from "./code-block";
import { GRAMMAR_OF_ALIAS, highlighterLanguage } from "./highlight-languages";

// The grammars the code boxes' highlighter can load, by the name it loads them under, read from the library.
const requireHere = createRequire(import.meta.url);
const libraryRoot = path.resolve(path.dirname(requireHere.resolve("react-syntax-highlighter")), "../..");
const requireInLibrary = createRequire(path.join(libraryRoot, "package.json"));
const loaders = [
  ...fs
    .readFileSync(path.join(libraryRoot, "dist/esm/async-languages/hljs.js"), "utf8")
    .matchAll(/(\w+): createLanguageAsyncLoader\("\w+", function \(\) \{\s*return import\(.*?"highlight\.js\/lib\/languages\/([\w-]+)\.js"\)/g),
].map(([, name, file]) => ({ name: name!, file: file! }));

type Grammar = (hljs: unknown) => { aliases?: string[] };

describe("fence labels and the highlighter's grammars", () => {
  it("the table holds every alias of every loadable grammar, as highlight.js resolves it", () => {
    expect(loaders.length).toBeGreaterThan(150);
    const hljs = requireInLibrary("highlight.js/lib/core.js");
    const names = new Set(loaders.map((loader) => loader.name));
    const expected: Record<string, string> = {};
    for (const { name, file } of loaders) {
      const grammar = (requireInLibrary(`highlight.js/lib/languages/${file}.js`) as Grammar)(hljs);
      for (const alias of grammar.aliases ?? []) if (!names.has(alias.toLowerCase())) expected[alias.toLowerCase()] = name;
    }
    expect(GRAMMAR_OF_ALIAS).toEqual(expected);
  });

  it.each([
    ["js", "javascript"],
    ["ts", "typescript"],
    ["py", "python"],
    ["sh", "bash"],
    ["html", "xml"],
    ["yml", "yaml"],
    ["rb", "ruby"],
    ["rs", "rust"],
    ["JS", "javascript"],
    ["c++", "cpp"],
    ["python", "python"],
    ["nosuchlanguage", "nosuchlanguage"],
    ["constructor", "constructor"],
    ["__proto__", "__proto__"],
  ])("%s loads %s", (label, name) => {
    expect(highlighterLanguage(label)).toBe(name);
  });

  it.each(["js", "py", "rs"])("a code box labelled %s shows coloured code under its own label", async (label) => {
    const { container } = render(<CodeBlock language={label} value={"const value = 'text'; // note\nreturn 42"} />);
    expect(container.textContent).toContain(label);
    await waitFor(() => expect(container.querySelectorAll("pre code span[style*='color']").length).toBeGreaterThan(1), { timeout: 10_000 });
  });
});

import { createTestEditor, storedHtmlOf } from "./editor-fixture.ts";

const PYTHON = "def greet(name):\n    return 'hi ' + name";

describe("code blocks are highlighted for display only", () => {
  test.each([
    ["a grammar name", "python"],
    ["a grammar alias", "py"],
    ["no language (automatic detection)", null],
    ["a label that is no grammar (automatic detection)", "not-a-grammar"],
  ])("with %s", (_name, language) => {
    const stored = `<pre><code${language ? ` class="language-${language}"` : ""}>${PYTHON}</code></pre>`;
    const editor = createTestEditor(stored);
    const highlighted = Array.from(editor.view.dom.querySelectorAll("pre [class^='hljs-']"));
    expect(highlighted.length).toBeGreaterThan(0);
    expect(storedHtmlOf(editor)).toBe(stored);
    expect(storedHtmlOf(editor)).not.toContain("hljs");
  });

  test("a grammar's own highlighting marks the keyword", () => {
    const editor = createTestEditor(`<pre><code class="language-py">${PYTHON}</code></pre>`);
    const keywords = Array.from(editor.view.dom.querySelectorAll("pre .hljs-keyword")).map((element) => element.textContent);
    expect(keywords).toEqual(["def", "return"]);
  });
});

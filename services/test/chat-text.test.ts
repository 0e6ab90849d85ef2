import { describe, expect, it } from "vitest";
import { escapeMarkdown, plainTextOfHtml, sanitizeRecordHtml } from "../src/backend/chat-text.ts";
import { streamPieces } from "../src/backend/chat-run.ts";

describe("text of chat runs", () => {
  it.each([
    ["the allowed subset stays", "<h2>T</h2><p><em>a</em> <strong>b</strong> <s>c</s></p><ul><li><p>x</p></li></ul><ol><li>y</li></ol>", "<h2>T</h2><p><em>a</em> <strong>b</strong> <s>c</s></p><ul><li><p>x</p></li></ul><ol><li>y</li></ol>"],
    ["a code block keeps its language", "<pre><code class='language-python'>x = 1 &lt; 2</code></pre>", '<pre><code class="language-python">x = 1 &lt; 2</code></pre>'],
    ["attributes go, the tag stays", '<p style="color:red" onclick="x()">hi</p>', "<p>hi</p>"],
    ["a class that is no language goes", '<code class="evil">c</code>', "<code>c</code>"],
    ["scripts and styles go with their content", "<p>a</p><script>alert(1)</script><style>p{}</style><p>b</p>", "<p>a</p><p>b</p>"],
    ["links, images and frames go, their text stays", '<p><a href="javascript:x">t</a><img src=x onerror=alert(1)><iframe src="x"></iframe></p>', "<p>t</p>"],
    ["stray brackets are escaped", "<p>1 < 2 > 0</p>", "<p>1 &lt; 2 &gt; 0</p>"],
    ["an unterminated tag cannot open", '<p>x</p><img src=x onerror="alert(1)"', '<p>x</p>&lt;img src=x onerror="alert(1)"'],
  ])("record HTML: %s", (_name, html, expected) => {
    expect(sanitizeRecordHtml(html)).toBe(expected);
  });

  it.each([
    ["blocks become lines, entities are read", "<h1>A &amp; B</h1><p>x &lt;y&gt;</p><p></p>", "A & B\nx <y>"],
    ["an entity is decoded once", "<p>&amp;lt;</p>", "&lt;"],
  ])("plain text of HTML: %s", (_name, html, text) => {
    expect(plainTextOfHtml(html)).toBe(text);
  });

  it("escapes markdown link labels so a title cannot make links or markup", () => {
    expect(escapeMarkdown("a](javascript:x) *b* <i>")).toBe("a\\](javascript:x) \\*b\\* \\<i\\>");
  });

  it.each([
    ["", []],
    ["one", ["one"]],
    ["one two three four five six", ["one two three four ", "five six"]],
  ])("streams %j in pieces that join to the whole", (text, pieces) => {
    expect(streamPieces(text)).toEqual(pieces);
    expect(streamPieces(text).join("")).toBe(text);
  });
});

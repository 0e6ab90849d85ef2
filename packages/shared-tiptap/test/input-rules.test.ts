import { createTestEditor, moveCaretToEnd, storedHtmlOf, typeText } from "./editor-fixture.ts";

const openTask = (text: string) =>
  `<ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox" /><span></span></label><div><p>${text}</p></div></li></ul>`;
const doneTask = (text: string) =>
  `<ul data-type="taskList"><li data-checked="true" data-type="taskItem"><label><input type="checkbox" checked="checked" /><span></span></label><div><p>${text}</p></div></li></ul>`;

describe("typing at the start of an empty document", () => {
  test.each([
    ["* starts a bullet list", "* item", "<ul><li><p>item</p></li></ul>"],
    ["* after leading spaces starts a bullet list", "  * item", "<ul><li><p>item</p></li></ul>"],
    ["- stays text", "- item", "<p>- item</p>"],
    ["+ stays text", "+ item", "<p>+ item</p>"],
    ["1. starts an ordered list without start", "1. one", "<ol><li><p>one</p></li></ol>"],
    ["3. starts an ordered list at 3", "3. Third", '<ol start="3"><li><p>Third</p></li></ol>'],
    ["[ ] starts an open task", "[ ] todo", openTask("todo")],
    ["[] starts an open task", "[] todo", openTask("todo")],
    ["[x] starts a done task", "[x] done", doneTask("done")],
    ["> starts a blockquote", "> quote", "<blockquote><p>quote</p></blockquote>"],
    ["# starts a level-1 heading", "# Title", "<h1>Title</h1>"],
    ["### starts a level-3 heading", "### Title", "<h3>Title</h3>"],
    ["###### starts a level-6 heading", "###### Title", "<h6>Title</h6>"],
    ["seven hash signs make no heading", "####### Title", "<p>####### Title</p>"],
    ["``` with a language starts a code block", "```py print(1)", '<pre><code class="language-py">print(1)</code></pre>'],
    ["``` without a language starts a plain code block", "``` x", "<pre><code>x</code></pre>"],
    ["~~~ with a language starts a code block", "~~~js x", '<pre><code class="language-js">x</code></pre>'],
    ["--- makes a rule", "---", "<hr /><p></p>"],
    ["___ and a space make a rule", "___ ", "<hr /><p></p>"],
    ["*** and a space make a rule", "*** ", "<hr /><p></p>"],
    ["an em dash and - make a rule", "\u2014-", "<hr /><p></p>"],
    ["two asterisks make bold", "a **bold**", "<p>a <strong>bold</strong></p>"],
    ["two underscores make bold", "__bold__", "<p><strong>bold</strong></p>"],
    ["one asterisk makes italic", "a *it*", "<p>a <em>it</em></p>"],
    ["one underscore makes italic", "_it_", "<p><em>it</em></p>"],
    ["two tildes make strike", "~~gone~~", "<p><s>gone</s></p>"],
    ["backticks make code, after any character", "x`code`", "<p>x<code>code</code></p>"],
    ["a mark needs a space or the block start before it", "a**b**", "<p>a**b**</p>"],
  ])("%s", (_name, typed, expected) => {
    const editor = createTestEditor("");
    typeText(editor, typed);
    expect(storedHtmlOf(editor)).toBe(expected);
  });
});

describe("typing after what a document holds", () => {
  test.each([
    ["* after text stays text", "<p>a</p>", " * b", "<p>a * b</p>"],
    ["# after text stays text", "<p>a</p>", " # b", "<p>a # b</p>"],
    ["[x] after text stays text", "<p>a</p>", " [x] b", "<p>a [x] b</p>"],
    ["an ordered list joins when count plus start equals the number", "<ol><li><p>a</p></li></ol><p></p>", "2. b", "<ol><li><p>a</p></li><li><p>b</p></li></ol>"],
    ["an ordered list joins a list that starts at 3", '<ol start="3"><li><p>a</p></li><li><p>b</p></li></ol><p></p>', "5. c", '<ol start="3"><li><p>a</p></li><li><p>b</p></li><li><p>c</p></li></ol>'],
    ["an ordered list starts anew otherwise", "<ol><li><p>a</p></li></ol><p></p>", "5. e", '<ol><li><p>a</p></li></ol><ol start="5"><li><p>e</p></li></ol>'],
  ])("%s", (_name, stored, typed, expected) => {
    const editor = createTestEditor(stored);
    moveCaretToEnd(editor);
    typeText(editor, typed);
    expect(storedHtmlOf(editor)).toBe(expected);
  });
});

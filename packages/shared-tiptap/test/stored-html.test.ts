import { getRichTextSchema, parseStoredHtml, serializeStoredHtml } from "../src/stored-html.ts";
import { createTestEditor, storedHtmlOf } from "./editor-fixture.ts";

const LINK = 'target="_blank" rel="noopener noreferrer nofollow"';
const OPEN_TASK =
  '<ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox" /><span></span></label><div><p>Call back</p></div></li></ul>';
const DONE_TASK =
  '<ul data-type="taskList"><li data-checked="true" data-type="taskItem"><label><input type="checkbox" checked="checked" /><span></span></label><div><p>Call back</p></div></li></ul>';

// The top-level blocks of one note, each already in the stored form.
const NOTE_BLOCKS = [
  "<h1>Plan</h1>",
  `<p>See <strong>this</strong> and <a ${LINK} href="https://docs.example.com/start" data-description="">Docs</a></p>`,
  OPEN_TASK,
  '<pre><code class="language-py">print(1)</code></pre>',
  '<sundew-file fileid="co_zAttachment1"></sundew-file>',
  "<hr />",
  '<ol start="3"><li><p>Third</p></li></ol>',
];

describe("stored values in the stored form load and are written back byte for byte", () => {
  test.each([
    ["the whole note", NOTE_BLOCKS.join("")],
    ...NOTE_BLOCKS.map((block) => [`the block ${block.slice(0, 24)}`, block]),
    ["headings of every level", "<h1>a</h1><h2>b</h2><h3>c</h3><h4>d</h4><h5>e</h5><h6>f</h6>"],
    ["a done task", DONE_TASK],
    [
      "a nested task list",
      `<ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox" /><span></span></label><div><p>a</p>${DONE_TASK}</div></li></ul>`,
    ],
    ["a quoted bullet list", "<blockquote><ul><li><p>x</p><p>y</p></li></ul></blockquote>"],
    ["an ordered list with start and type", '<ol start="2" type="a"><li><p>b</p></li></ol>'],
    ["an ordered list with only a type", '<ol type="i"><li><p>i</p></li></ol>'],
    ["a link with a description", `<p><a ${LINK} href="mailto:ann@example.com" data-description="Write &quot;Ann&quot; &lt;now&gt; &amp; then">Ann</a></p>`],
    ["escaped text", "<p>1 &lt; 2 &amp;&amp; 3 &gt; 2 \"quoted\" 'single'</p>"],
    ["a code block keeping whitespace", "<pre><code>  if (a) {\n\treturn 1;\n  }  </code></pre>"],
    ["an empty document", "<p></p>"],
    ["spaces at the start and end of a block", "<p> leading</p><p>trailing </p><h2> both </h2>"],
    ["a space before formatted text at the end", "<p>a <strong>b</strong> </p>"],
    // Whitespace inside text is kept as stored, so reading and writing back never changes another device's spaces.
    ["a run of spaces left where a word was deleted", "<p>x  y</p><p>other</p>"],
    ["spaces and a tab between words", "<p>a   b\tc</p>"],
    ["whitespace runs inside and around marks", "<p>a  <strong> b\t</strong>  <em>c</em>\n d</p>"],
    ["a run of spaces at the end of a heading", "<h3>end   </h3>"],
    ["spaces inside a task item and a quote", '<ul data-type="taskList"><li data-checked="false" data-type="taskItem"><label><input type="checkbox" /><span></span></label><div><p>call  \t back</p></div></li></ul><blockquote><p>  two</p></blockquote>'],
  ])("%s", (_name, stored) => {
    expect(storedHtmlOf(createTestEditor(stored))).toBe(stored);
  });
});

describe("values in other forms load into the schema's stored form", () => {
  test.each([
    ["an empty value gives one empty paragraph", "", "<p></p>"],
    ["whitespace between blocks is no text", "<ul>\n  <li>\n    <p>x</p>\n  </li>\n</ul>\n<p>y</p>\n", "<ul><li><p>x</p></li></ul><p>y</p>"],
    ["a pre without code keeps its whitespace, no language", "<pre>  x\n\ty </pre>", "<pre><code>  x\n\ty </code></pre>"],
    ["the first language- class of the first child is the language", '<pre><code class="hljs language-ts language-js">x</code></pre>', '<pre><code class="language-ts">x</code></pre>'],
    ["an attachment without fileid gets an empty one", "<sundew-file></sundew-file>", '<sundew-file fileid=""></sundew-file>'],
    ["a style span is written back bare", '<p><span style="color: red">x</span></p>', "<p><span>x</span></p>"],
    ["a span without style leaves plain text", "<p><span>x</span></p>", "<p>x</p>"],
    ["an image disappears", '<p>a<img src="x.png">b</p>', "<p>ab</p>"],
    ["a line break is no node: it leaves a line end in the text", "<p>a<br>b</p>", "<p>a\nb</p>"],
    ["script, style and title content is dropped", "<title>t</title><style>p{}</style><script>alert(1)</script><p>x</p><noscript>n</noscript>", "<p>x</p>"],
    ["loose text gets a paragraph", "<div>loose</div>text", "<p>loose</p><p>text</p>"],
    ["a list item's bare text gets a paragraph", "<ul><li>x</li></ul>", "<ul><li><p>x</p></li></ul>"],
    ["start 1 is not written", '<ol start="1"><li><p>a</p></li></ol>', "<ol><li><p>a</p></li></ol>"],
    ["empty data-checked is done", '<ul data-type="taskList"><li data-type="taskItem" data-checked=""><p>Call back</p></li></ul>', DONE_TASK],
    ["data-checked true is done", '<ul data-type="taskList"><li data-type="taskItem" data-checked="true"><p>Call back</p></li></ul>', DONE_TASK],
    ["data-checked other than true is open", '<ul data-type="taskList"><li data-type="taskItem" data-checked="yes"><p>Call back</p></li></ul>', OPEN_TASK],
    ["no data-checked is open", '<ul data-type="taskList"><li data-type="taskItem"><p>Call back</p></li></ul>', OPEN_TASK],
    ["an anchor without href leaves text", "<p><a>plain</a></p>", "<p>plain</p>"],
    ["an anchor with an empty href leaves text", '<p><a href="">plain</a></p>', "<p>plain</p>"],
    ["a javascript: href leaves text", '<p><a href="javascript:alert(1)">click</a></p>', "<p>click</p>"],
    ["a javascript: href in any case leaves text", '<p><a href="JaVaScRiPt:alert(1)">click</a></p>', "<p>click</p>"],
    ["a javascript: href split by control characters leaves text", '<p><a href=" java&#9;scr&#10;ipt:alert(1)">click</a></p>', "<p>click</p>"],
    ["a data: href leaves text", '<p><a href="data:text/html,&lt;b&gt;x">d</a></p>', "<p>d</p>"],
    ["a relative href is a link", `<p><a href="/notes/1">n</a></p>`, `<p><a ${LINK} href="/notes/1" data-description="">n</a></p>`],
    ["formatting inside an anchor is lost", '<p><a href="https://x.io"><b>bold</b> text</a></p>', `<p><a ${LINK} href="https://x.io" data-description="">bold text</a></p>`],
    ["an empty anchor is titled with the host name", '<p><a href="https://example.com/docs"></a></p>', `<p><a ${LINK} href="https://example.com/docs" data-description="">example.com</a></p>`],
    ["bold from font-weight styles", '<p><span style="font-weight: 700">x</span></p>', "<p><span><strong>x</strong></span></p>"],
    ["bold from font-weight bolder", '<p><span style="font-weight: bolder">x</span></p>', "<p><span><strong>x</strong></span></p>"],
    ["font-weight 300 is not bold", '<p><span style="font-weight: 300">x</span></p>', "<p><span>x</span></p>"],
    ["b with font-weight normal is not bold", '<p><b style="font-weight: normal">x</b></p>', "<p>x</p>"],
    ["font-weight 400 removes bold", '<p><strong>a<span style="font-weight: 400">b</span></strong></p>', "<p><strong>a</strong><span>b</span></p>"],
    ["font-style normal removes italic", '<p><em>a<span style="font-style: normal">b</span></em></p>', "<p><em>a</em><span>b</span></p>"],
    ["i with font-style normal is not italic", '<p><i style="font-style: normal">x</i></p>', "<p>x</p>"],
    ["italic from font-style", '<p><span style="font-style: italic">x</span></p>', "<p><span><em>x</em></span></p>"],
    ["strike from del and text-decoration", '<p><del>a</del><span style="text-decoration: line-through">b</span></p>', "<p><s>a</s><span><s>b</s></span></p>"],
  ])("%s", (_name, stored, expected) => {
    expect(storedHtmlOf(createTestEditor(stored))).toBe(expected);
  });
});

describe("marks nest as textStyle, bold, code, italic, strike, outermost first", () => {
  test.each([
    ["bold and italic", "<p><em><strong>x</strong></em></p>", "<p><strong><em>x</em></strong></p>"],
    ["bold, italic, strike in reverse", "<p><s><em><b>x</b></em></s></p>", "<p><strong><em><s>x</s></em></strong></p>"],
    ["every mark but code", '<p><s><i><b><span style="color: red">x</span></b></i></s></p>', "<p><span><strong><em><s>x</s></em></strong></span></p>"],
    ["code excludes bold", "<p><code><strong>x</strong></code></p>", "<p><code>x</code></p>"],
    ["code excludes every mark around it", "<p><strong><em>a<code>b</code></em></strong></p>", "<p><strong><em>a</em></strong><code>b</code></p>"],
  ])("%s", (_name, stored, expected) => {
    expect(storedHtmlOf(createTestEditor(stored))).toBe(expected);
  });

  test("marks applied by commands are written in the same order", () => {
    const editor = createTestEditor("<p>word</p>");
    editor.chain().selectAll().toggleStrike().toggleItalic().toggleBold().run();
    expect(storedHtmlOf(editor)).toBe("<p><strong><em><s>word</s></em></strong></p>");
  });
});

describe("text typed into a document is escaped in the stored form", () => {
  test("< and & become &lt; and &amp;", () => {
    const editor = createTestEditor("");
    editor.commands.insertContent({ type: "text", text: "a<b & c>d" });
    expect(storedHtmlOf(editor)).toBe("<p>a&lt;b &amp; c&gt;d</p>");
  });

  test("text that looks like a namespace declaration is kept", () => {
    const editor = createTestEditor("");
    editor.commands.insertContent({ type: "text", text: 'x xmlns="http://www.w3.org/1999/xhtml" y' });
    expect(storedHtmlOf(editor)).toBe('<p>x xmlns="http://www.w3.org/1999/xhtml" y</p>');
  });
});

describe("conversion helpers without an editor", () => {
  test("parse and serialise with the schema alone", () => {
    const stored = NOTE_BLOCKS.join("");
    expect(serializeStoredHtml(parseStoredHtml(stored, getRichTextSchema()))).toBe(stored);
  });

  test("the schema's empty document is stored as <p></p>", () => {
    const schema = getRichTextSchema();
    expect(serializeStoredHtml(schema.topNodeType.createAndFill()!)).toBe("<p></p>");
  });

  test("a document passed explicitly is used for rendering", () => {
    const other = document.implementation.createHTMLDocument("other");
    const doc = parseStoredHtml("<p>x</p>", getRichTextSchema(), { document: other });
    expect(serializeStoredHtml(doc, { document: other })).toBe("<p>x</p>");
  });
});

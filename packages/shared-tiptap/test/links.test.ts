import { EditorState } from "@tiptap/pm/state";
import { isAllowedUri } from "../src/allowed-uri.ts";
import { FROM_JAZZ } from "../src/remote-change.ts";
import { findPastedLinks } from "../src/link/link-paste-rule.ts";
import { parseAttributes } from "../src/link/parse-attributes.ts";
import { createTestEditor, moveCaretToEnd, storedHtmlOf, typeText } from "./editor-fixture.ts";

const LINK = 'target="_blank" rel="noopener noreferrer nofollow"';

describe("isAllowedUri", () => {
  test.each([
    ["", true],
    ["https://example.com", true],
    ["HTTP://EXAMPLE.COM", true],
    ["ftp://files.example.com", true],
    ["ftps://files.example.com", true],
    ["mailto:ann@example.com", true],
    ["tel:+123", true],
    ["callto:ann", true],
    ["sms:+123", true],
    ["cid:part1", true],
    ["xmpp:ann@example.com", true],
    ["/relative/path", true],
    ["#anchor", true],
    ["example.com", true],
    ["localhost", true],
    ["javascript:alert(1)", false],
    ["JavaScript:alert(1)", false],
    [" javascript:alert(1)", false],
    ["java\tscript:alert(1)", false],
    ["java\u2028script:alert(1)", false],
    ["\u0000javascript:alert(1)", false],
    ["data:text/html,<b>x</b>", false],
    ["vbscript:msgbox", false],
    ["file:///etc/passwd", false],
  ])("%j → %s", (href, allowed) => {
    expect(isAllowedUri(href)).toBe(allowed);
  });
});

describe("parseAttributes", () => {
  test.each([
    ["all given", { href: "https://a.example/x", title: "A", description: "About A" }, { href: "https://a.example/x", title: "A", description: "About A" }],
    ["no title: the host name", { href: "https://docs.example.com/x", title: null, description: null }, { href: "https://docs.example.com/x", title: "docs.example.com", description: "" }],
    ["empty title: the host name", { href: "https://docs.example.com", title: "", description: "" }, { href: "https://docs.example.com", title: "docs.example.com", description: "" }],
    ["a mailto href has no host", { href: "mailto:ann@example.com", title: null, description: null }, { href: "mailto:ann@example.com", title: "", description: "" }],
    ["an href that is no URL", { href: "/relative", title: null, description: null }, { href: "/relative", title: "unknown link", description: "" }],
    ["no href", { href: null, title: null, description: null }, { title: "unkown link", description: "" }],
    ["empty href", { href: "", title: "T", description: null }, { title: "T", description: "" }],
  ])("%s", (_name, attrs, parsed) => {
    expect(parseAttributes(attrs)).toEqual(parsed);
  });
});

describe("a link node is written as its anchor", () => {
  test.each([
    ["with every attribute", { href: "https://a.example/x", title: "A", description: "About" }, `<a ${LINK} href="https://a.example/x" data-description="About">A</a>`],
    ["without title: the host name as text", { href: "https://docs.example.com/p", title: null, description: null }, `<a ${LINK} href="https://docs.example.com/p" data-description="">docs.example.com</a>`],
    ["without href: empty href and the fall-back text", { href: null, title: null, description: null }, `<a ${LINK} href="" data-description="">unkown link</a>`],
    ["with a refused href: empty href", { href: "javascript:alert(1)", title: "Click", description: null }, `<a ${LINK} href="" data-description="">Click</a>`],
  ])("%s", (_name, attrs, anchor) => {
    const editor = createTestEditor("<p></p>");
    editor.commands.insertContent({ type: "link", attrs });
    expect(storedHtmlOf(editor)).toBe(`<p>${anchor}</p>`);
  });

  test("a link without title loads back with the host name as its title", () => {
    const editor = createTestEditor("<p></p>");
    editor.commands.insertContent({ type: "link", attrs: { href: "https://docs.example.com/p" } });
    const reloaded = createTestEditor(storedHtmlOf(editor));
    const link = reloaded.state.doc.firstChild!.firstChild!;
    expect(link.attrs).toEqual({ href: "https://docs.example.com/p", title: "docs.example.com", description: "" });
  });

  test("a link without href does not load back as a link", () => {
    const editor = createTestEditor("<p></p>");
    editor.commands.insertContent({ type: "link", attrs: { title: "Lost" } });
    expect(storedHtmlOf(createTestEditor(storedHtmlOf(editor)))).toBe("<p>Lost</p>");
  });

  test("an anchor without data-description loads with a null description", () => {
    const editor = createTestEditor('<p><a href="https://a.example">A</a></p>');
    expect(editor.state.doc.firstChild!.firstChild!.attrs).toEqual({ href: "https://a.example", title: "A", description: null });
  });
});

describe("markdown link syntax becomes a link node", () => {
  test("typing the closing parenthesis converts, adding https:// to a bare domain", () => {
    const editor = createTestEditor("");
    typeText(editor, "see [Docs](docs.example.com");
    expect(storedHtmlOf(editor)).toBe("<p>see [Docs](docs.example.com</p>");
    typeText(editor, ")");
    expect(storedHtmlOf(editor)).toBe(`<p>see <a ${LINK} href="https://docs.example.com" data-description="">Docs</a></p>`);
  });

  test.each([
    ["a target without an address", "<p>[Docs](not a link)</p>", "<p>[Docs](not a link)</p>"],
    ["empty brackets", "<p>[](https://example.com)</p>", "<p>[](https://example.com)</p>"],
    ["a target with a refused scheme", "<p>[passwords](file:///etc/passwd)</p>", "<p>[passwords](file:///etc/passwd)</p>"],
    [
      "links in two paragraphs",
      "<p>[A](https://a.example) and [B](b.org)</p><p>x [C](mailto:c@example.com)</p>",
      `<p><a ${LINK} href="https://a.example" data-description="">A</a> and <a ${LINK} href="https://b.org" data-description="">B</a></p><p>x <a ${LINK} href="mailto:c@example.com" data-description="">C</a></p>`,
    ],
    ["inside a heading", "<h2>[Guide](https://s.example/a)</h2>", `<h2><a ${LINK} href="https://s.example/a" data-description="">Guide</a></h2>`],
  ])("after any change, %s", (_name, stored, expected) => {
    const editor = createTestEditor(stored);
    expect(storedHtmlOf(editor)).toBe(expected);
  });

  test.each([
    ["in a code block", "<pre><code>[A](https://a.example)</code></pre>"],
    ["under the code mark", "<p>see <code>[A](https://a.example)</code></p>"],
  ])("code text stays as written: %s", (_name, stored) => {
    const editor = createTestEditor(stored);
    expect(storedHtmlOf(editor)).toBe(stored);
  });

  test("typing the closing parenthesis inside a code block keeps the text", () => {
    const editor = createTestEditor("<pre><code>[Docs](docs.example.com</code></pre>");
    moveCaretToEnd(editor);
    typeText(editor, ")");
    expect(storedHtmlOf(editor)).toBe("<pre><code>[Docs](docs.example.com)</code></pre>");
  });

  describe("only this editor's own changes are converted", () => {
    /** Two paragraphs whose first holds a markdown link that no transaction has looked at yet. */
    function editorWithUnseenLink() {
      const editor = createTestEditor("<p></p>");
      const { schema } = editor;
      const doc = schema.node("doc", null, [
        schema.node("paragraph", null, [schema.text("[T](https://t.example)")]),
        schema.node("paragraph", null, [schema.text("y")]),
      ]);
      editor.view.updateState(EditorState.create({ doc, plugins: editor.state.plugins }));
      return editor;
    }

    test("a change in another paragraph leaves the link text alone", () => {
      const editor = editorWithUnseenLink();
      moveCaretToEnd(editor);
      typeText(editor, "!");
      expect(storedHtmlOf(editor)).toBe("<p>[T](https://t.example)</p><p>y!</p>");
    });

    test("a change in the link's own paragraph converts it", () => {
      const editor = editorWithUnseenLink();
      editor.commands.setTextSelection(1);
      typeText(editor, ">");
      expect(storedHtmlOf(editor)).toBe(`<p>&gt;<a ${LINK} href="https://t.example" data-description="">T</a></p><p>y</p>`);
    });

    test("text that arrives from another device stays as it came, even when edited next to it", () => {
      const editor = createTestEditor("<p>a</p><p>b</p>");
      const remote = editor.state.tr.insertText(" [R](https://r.example)", 2).setMeta(FROM_JAZZ, true);
      editor.view.dispatch(remote);
      expect(storedHtmlOf(editor)).toBe("<p>a [R](https://r.example)</p><p>b</p>");
      moveCaretToEnd(editor);
      typeText(editor, "c");
      expect(storedHtmlOf(editor)).toBe("<p>a [R](https://r.example)</p><p>bc</p>");
    });

    test("a local change in the same batch as a remote one converts only its own text", () => {
      const editor = createTestEditor("<p>a</p><p>b</p>");
      const remote = editor.state.tr.insertText(" [R](https://r.example)", 2).setMeta(FROM_JAZZ, true);
      const local = editor.state.apply(remote).tr.insertText(" [L](https://l.example)", editor.state.apply(remote).doc.content.size - 1);
      // Applied together, as the view does with appended transactions.
      const { state } = editor.state.applyTransaction(remote);
      const batch = state.applyTransaction(local);
      editor.view.updateState(batch.state);
      expect(storedHtmlOf(editor)).toBe(`<p>a [R](https://r.example)</p><p>b <a ${LINK} href="https://l.example" data-description="">L</a></p>`);
    });
  });
});

describe("addresses found in pasted text", () => {
  test.each([
    ["a full address", "go to https://docs.example.com/a?b=1 now", [{ text: "https://docs.example.com/a?b=1", index: 6, data: { href: "https://docs.example.com/a?b=1", title: "docs.example.com", description: "" } }]],
    ["a bare domain gains https://", "example.org", [{ text: "example.org", index: 0, data: { href: "https://example.org", title: "example.org", description: "" } }]],
    ["an e-mail address becomes mailto titled with the address", "ann@example.com", [{ text: "ann@example.com", index: 0, data: { href: "mailto:ann@example.com", title: "ann@example.com", description: "" } }]],
    ["an e-mail address written with its scheme keeps it in the title", "write mailto:ann@example.com", [{ text: "mailto:ann@example.com", index: 6, data: { href: "mailto:ann@example.com", title: "mailto:ann@example.com", description: "" } }]],
    ["a markdown link target is skipped", "[Docs](https://docs.example.com)", []],
    ["plain text has none", "nothing here", []],
  ])("%s", (_name, text, matches) => {
    expect(findPastedLinks(text)).toEqual(matches);
  });

  test("pasting text turns its addresses into link nodes", () => {
    const editor = createTestEditor("<p></p>");
    editor.view.pasteText("read example.org today");
    expect(storedHtmlOf(editor)).toBe(`<p>read <a ${LINK} href="https://example.org" data-description="">example.org</a> today</p>`);
  });

  test("a pasted e-mail address becomes a mailto link titled with the address, stored as its anchor text", () => {
    const editor = createTestEditor("<p></p>");
    editor.view.pasteText("ann@example.com");
    const link = editor.state.doc.firstChild!.firstChild!;
    expect(link.type.name).toBe("link");
    expect(link.attrs).toMatchObject({ href: "mailto:ann@example.com", title: "ann@example.com" });
    expect(storedHtmlOf(editor)).toBe(`<p><a ${LINK} href="mailto:ann@example.com" data-description="">ann@example.com</a></p>`);
  });

  test("a pasted markdown link whose text is an address becomes one link, converted before the paste rule looks", () => {
    const editor = createTestEditor("<p></p>");
    editor.view.pasteText("[https://a.example](https://b.example/x)");
    expect(storedHtmlOf(editor)).toBe(`<p><a ${LINK} href="https://b.example/x" data-description="">https://a.example</a></p>`);
  });

  test("a pasted markdown link gives one link titled with its bracketed text", () => {
    const editor = createTestEditor("<p></p>");
    editor.view.pasteText("see [the docs](https://docs.example.com/x) here");
    expect(storedHtmlOf(editor)).toBe(`<p>see <a ${LINK} href="https://docs.example.com/x" data-description="">the docs</a> here</p>`);
  });
});

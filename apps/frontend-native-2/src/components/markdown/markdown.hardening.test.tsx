import { NOTES_WEB_ORIGIN } from "@sundew/shared-model";
import { act, render, waitFor } from "@testing-library/react";
import { Markdown } from "@/components/ui/markdown";
import { blocks, clearMark, mark, payloadRan, scriptVectors } from "./script-free.ts";
import { sundewMarkdownComponents } from "./sundew-markdown-components.tsx";
import { renderInWorkspace } from "@/test-support/router";

const noteAddress = `${NOTES_WEB_ORIGIN}/ws/ws1/notes/n1`;

// Markdown an answer, a note or a pasted text could carry, each trying to run `mark`.
const payloads: [string, string][] = [
  ["a script element", `<script>${mark}</script>`],
  ["an image with an error handler", `<img src=x onerror="${mark}">`],
  ["an svg with a load handler", `<svg onload="${mark}"><circle r="1"/></svg>`],
  ["details with a toggle handler", `<details open ontoggle="${mark}">x</details>`],
  ["an iframe with a script address", `<iframe src="javascript:${mark}"></iframe>`],
  ["a raw anchor with a script address", `<a href="javascript:${mark}">raw</a>`],
  ["a raw anchor inline in a paragraph", `before <a href="javascript:${mark}" onclick="${mark}">raw</a> after`],
  ["a link to a script address", `[click](javascript:${mark})`],
  ["a link with a mixed-case scheme", `[click](JaVaScRiPt:${mark})`],
  ["a link with an entity-encoded scheme", `[click](java&#115;cript:${mark})`],
  ["a link with an encoded colon", `[click](javascript&colon;${mark})`],
  ["a link with a tab inside the scheme", `[click](<java\tscript:${mark}>)`],
  ["a link to a vbscript address", "[click](vbscript:msgbox(1))"],
  ["a link to an HTML data address", "[click](data:text/html;base64,PHNjcmlwdD53aW5kb3cuX19zdW5kZXdJbmplY3RlZD0xPC9zY3JpcHQ+)"],
  ["a reference link to a script address", `[ref][1]\n\n[1]: javascript:${mark}`],
  ["an autolink to a script address", `<javascript:${mark}>`],
  ["an image with a script address", `![pic](javascript:${mark})`],
  ["a link title that closes its attribute", `[t](https://example.com "\\" onmouseover=\\"${mark}")`],
  ["a link title with markup", `[t](https://example.com "<img src=x onerror=${mark}>")`],
  ["an image title that closes its attribute", `![p](https://example.com/p.png "\\" onerror=\\"${mark}")`],
  ["link text with markup", `[<img src=x onerror="${mark}">](https://example.com)`],
  ["a bare address with quotes", `www.example.com/"onmouseover="${mark}"`],
  ["a table cell with markup", `| a |\n|---|\n| <img src=x onerror="${mark}"> |`],
  ["an object link whose text is markup", `[<script>${mark}</script>](${noteAddress})`],
  ["an object link with quotes in its id", `[n](${NOTES_WEB_ORIGIN}/ws/ws1/notes/n1"onclick="${mark})`],
  ["a code fence holding markup", "```html\n<script>" + mark + "</script><img src=x onerror=\"" + mark + "\">\n```"],
  ["a code fence whose language is markup", "```\"><img src=x onerror=" + mark + ">\ncode\n```"],
];

afterEach(() => clearMark());

describe("markdown runs no script", () => {
  it.each(payloads)("%s, in the chat and search renderer", async (_, text) => {
    const { container } = renderInWorkspace(<Markdown components={sundewMarkdownComponents}>{text}</Markdown>);
    await waitFor(() => expect(blocks(container)).toBeGreaterThan(0));
    expect(scriptVectors(container)).toEqual([]);
    expect(payloadRan()).toBe(false);
  });

  it.each(payloads)("%s, in the default renderer", async (_, text) => {
    const { container } = render(<Markdown>{text}</Markdown>);
    // Let code highlighting finish: its markup replaces the plain code.
    await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(blocks(container)).toBeGreaterThan(0);
    expect(scriptVectors(container)).toEqual([]);
    expect(payloadRan()).toBe(false);
  });

  it("highlighted code shows markup as text", async () => {
    const code = `<img src=x onerror="${mark}">`;
    const { container } = render(<Markdown>{"```html\n" + code + "\n```"}</Markdown>);
    await waitFor(() => expect(container.querySelector("pre.shiki")).not.toBeNull(), { timeout: 10_000 });
    expect(container.querySelector("pre")?.textContent).toContain(code);
    expect(scriptVectors(container)).toEqual([]);
  });

  it("the checks see a script vector when one is rendered", () => {
    // Guards the tests above: a renderer that let markup through would be caught.
    const { container } = render(<div dangerouslySetInnerHTML={{ __html: `<a href=" javascript:x">a</a><img onerror="x">` }} />);
    expect(scriptVectors(container)).toEqual(['href=" javascript:x"', "onerror on <img>"]);
  });
});

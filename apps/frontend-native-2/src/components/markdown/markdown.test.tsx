import { NOTES_WEB_ORIGIN } from "@sundew/shared-model";
import { render, screen, waitFor } from "@testing-library/react";
import type { Components } from "react-markdown";
import { Markdown, markdownUrlTransform } from "@/components/ui/markdown";
import { sundewMarkdownComponents } from "./sundew-markdown-components.tsx";
import { renderInWorkspace } from "@/test-support/router";

const address = (kind: string, id: string) => `${NOTES_WEB_ORIGIN}/ws/ws1/${kind}/${id}`;

describe("object links in answers", () => {
  it.each([
    ["notes", "n1", "/app/ws1/n1", { focus: "note" }, "lucide-file-text"],
    ["users", "user_7", "/app/ws1", { memberId: "user_7" }, "lucide-user"],
    ["tags", "co_t1", "/app/ws1", { tagId: "co_t1" }, "lucide-hash"],
    ["collections", "co_c1", "/app/ws1", { collectionId: "co_c1" }, "lucide-folder"],
    ["todoitems", "co_q1", "/app/ws1", { questId: "co_q1" }, "lucide-square-check"],
  ])("a %s address opens it inside the app", async (kind, id, path, search, icon) => {
    renderInWorkspace(<Markdown components={sundewMarkdownComponents}>{`See [the thing](${address(kind, id)}).`}</Markdown>, "/app/ws1?chatId=c9");
    const link = await screen.findByRole("link", { name: "the thing" });
    const url = new URL(link.getAttribute("href")!, "app://localhost");
    expect(url.pathname).toBe(path);
    // The current search parameters are kept.
    expect(Object.fromEntries(url.searchParams)).toEqual({ chatId: "c9", ...search });
    expect(link.getAttribute("target")).toBeNull();
    expect(link.querySelector(`svg.${icon}`)).not.toBeNull();
  });

  it("an address under the notes origin that is not canonical shows its text without a link", async () => {
    renderInWorkspace(<Markdown components={sundewMarkdownComponents}>{`[half](${NOTES_WEB_ORIGIN}/ws/ws1/no)`}</Markdown>);
    await screen.findByText("half");
    expect(screen.queryByRole("link")).toBeNull();
  });

  it.each([
    ["https://example.com/page", "https://example.com/page"],
    ["http://example.com", "http://example.com"],
    ["mailto:a@b.c", "mailto:a@b.c"],
    ["MAILTO:a@b.c?subject=hi", "MAILTO:a@b.c?subject=hi"],
    ["xmpp:someone@example.com", "xmpp:someone@example.com"],
    ["/app/ws1", "/app/ws1"],
    ["relative/page", "relative/page"],
    ["javascript:alert(1)", null],
    ["data:text/html,hi", null],
    ["file:///etc/passwd", null],
    ["ftp://host/file", null],
  ])("an outside link to %s opens in the system browser, kept only on the renderer's safe list", async (href, kept) => {
    render(<Markdown components={sundewMarkdownComponents}>{`[go](${href})`}</Markdown>);
    const anchor = screen.getByText("go").closest("a")!;
    expect(anchor.getAttribute("href")).toBe(kept);
    expect(anchor.getAttribute("target")).toBe("_blank");
    expect(anchor.getAttribute("rel")).toBe("noopener noreferrer");
  });

  it("a footnote reference and its way back stay inside the answer and point at each other", () => {
    const { container } = render(
      // The definition right under its paragraph: blocks are rendered alone, and a blank line would part them.
      <Markdown components={sundewMarkdownComponents}>{"A claim.[^1]\n[^1]: The source."}</Markdown>,
    );
    const reference = screen.getByText("1").closest("a")!;
    const target = reference.getAttribute("href")!;
    expect(target).toMatch(/^#.+/);
    expect(reference.getAttribute("target")).toBeNull();
    expect(container.querySelector(`[id="${target.slice(1)}"]`)?.textContent).toContain("The source.");
    const back = container.querySelector(`a[href="#${reference.id}"]`);
    expect(reference.id).not.toBe("");
    expect(back?.getAttribute("target")).toBeNull();
  });
});

describe("code in answers", () => {
  it("a fenced block with a language is a code box with its label and a copy button", () => {
    const { container } = render(
      <Markdown components={sundewMarkdownComponents}>{'```json\n{"a": 1}\n```'}</Markdown>,
    );
    expect(screen.getByText("json")).toBeTruthy();
    expect(screen.getByText("Copy code")).toBeTruthy();
    // The fence's trailing newline is not part of the value.
    expect(container.querySelector("pre code")?.textContent).toBe('{"a": 1}');
  });

  it("a fenced block without a language is inline code", () => {
    const { container } = render(<Markdown components={sundewMarkdownComponents}>{"```\nplain text\n```"}</Markdown>);
    expect(screen.queryByText("Copy code")).toBeNull();
    expect(container.querySelector("pre")).toBeNull();
    expect(container.querySelector("code")?.textContent).toBe("plain text\n");
  });

  it("default overrides highlight fenced code with Shiki once it has loaded", async () => {
    const { container } = render(<Markdown>{"```python\nprint(1)\n```"}</Markdown>);
    // Plain code first, then Shiki's markup.
    expect(container.querySelector("pre code")?.textContent).toBe("print(1)\n");
    await waitFor(() => expect(container.querySelector("pre.shiki")).not.toBeNull(), { timeout: 50_000 });
    const highlighted = container.querySelector("pre.shiki")!;
    expect(highlighted.classList.contains("github-light")).toBe(true);
    expect(highlighted.textContent?.trimEnd()).toBe("print(1)");
    expect(highlighted.querySelector("span[style*='color']")).not.toBeNull();
  }, 60_000);

  it("default overrides show an unknown language as plain code", async () => {
    const { container } = render(<Markdown>{"```nosuchlanguage\n<a>&\n```"}</Markdown>);
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(container.querySelector("pre.shiki")).toBeNull();
    expect(container.querySelector("pre code")?.textContent).toBe("<a>&\n");
  });

  it("default overrides show a one-line indented code block inline", () => {
    const { container } = render(<Markdown>{"    one line"}</Markdown>);
    expect(container.querySelector("pre")).toBeNull();
    expect(container.querySelector("code")?.textContent).toBe("one line\n");
  });
});

describe("markdown text", () => {
  it("raw HTML is shown as literal text", () => {
    const { container } = render(
      <Markdown components={sundewMarkdownComponents}>{'Hello <b>bold</b> <img src="x" onerror="alert(1)">\n\n<script>alert(2)</script>'}</Markdown>,
    );
    expect(container.querySelector("b, img, script")).toBeNull();
    expect(container.textContent).toContain("<b>bold</b>");
    expect(container.textContent).toContain("<script>alert(2)</script>");
  });

  it("a newline inside a paragraph is a line break; gfm strikethrough and tables work", () => {
    const { container } = render(<Markdown>{"one\ntwo ~~gone~~\n\n| a | b |\n|---|---|\n| 1 | 2 |"}</Markdown>);
    expect(container.querySelector("p br")).not.toBeNull();
    expect(container.querySelector("del")?.textContent).toBe("gone");
    expect(container.querySelectorAll("td")).toHaveLength(2);
  });

  it("a reference link whose definition is in another block is not resolved", () => {
    render(<Markdown>{"See [docs][1].\n\n[1]: https://example.com"}</Markdown>);
    expect(screen.queryByRole("link")).toBeNull();
  });

  it("appending to the last block re-renders that block only", () => {
    const rendered: string[] = [];
    const components: Components = {
      p: ({ children }) => {
        rendered.push(String(Array.isArray(children) ? children.join("") : children));
        return <p>{children}</p>;
      },
    };
    const { rerender } = render(<Markdown components={components}>{"First block.\n\nSecond"}</Markdown>);
    expect(rendered).toEqual(["First block.", "Second"]);
    rerender(<Markdown components={components}>{"First block.\n\nSecond and more"}</Markdown>);
    expect(rendered).toEqual(["First block.", "Second", "Second and more"]);
  });

  it("blocks are keyed by the given id", () => {
    const { container, rerender } = render(<Markdown id="answer-1">{"a\n\nb"}</Markdown>);
    const first = container.querySelector("p");
    rerender(<Markdown id="answer-1">{"a\n\nb!"}</Markdown>);
    expect(container.querySelector("p")).toBe(first);
  });
});

describe("markdownUrlTransform", () => {
  it.each([
    ["https://a.b/c?d#e", "https://a.b/c?d#e"],
    ["HTTP://A.B", "HTTP://A.B"],
    ["javascript:void(0)", ""],
    ["  javascript:x", ""],
    ["vbscript:x", ""],
    ["data:image/png;base64,AAAA", ""],
    ["file:///etc/hosts", ""],
    ["ftp://host/file", ""],
    ["#footnote", "#footnote"],
    ["relative/path", "relative/path"],
    ["/absolute/path?q=1", "/absolute/path?q=1"],
    ["mailto:a@b.c", "mailto:a@b.c"],
    ["ircs://irc.example.com/room", "ircs://irc.example.com/room"],
  ])("%s -> %j", (url, expected) => {
    expect(markdownUrlTransform(url)).toBe(expected);
  });
});

describe("images in answers and previews", () => {
  const tracker = "https://tracker.example/pixel.png?note=secret";
  it.each([
    ["the chat and search renderer", sundewMarkdownComponents],
    ["the default renderer", undefined],
  ])("an image is a link to its address in %s, and nothing on the page loads it", (_name, components) => {
    const { container } = render(<Markdown components={components}>{`Look: ![the chart](${tracker} "Q3")`}</Markdown>);
    expect(container.querySelector("img, picture, source, [src], [srcset]")).toBeNull();
    const link = screen.getByRole("link", { name: "the chart" });
    expect(link.getAttribute("href")).toBe(tracker);
    expect(link.getAttribute("target")).toBe("_blank");
    expect(link.getAttribute("rel")).toBe("noopener noreferrer");
    expect(link.getAttribute("title")).toBe("Q3");
  });

  it.each([
    ["no alternative text shows the address", `![](${tracker})`, tracker, tracker],
    ["a script address keeps no address", "![x](javascript:alert(1))", "x", null],
    ["a data address keeps no address", "![x](data:image/png;base64,AAAA)", "x", null],
  ])("%s", (_name, text, label, href) => {
    const { container } = render(<Markdown components={sundewMarkdownComponents}>{text}</Markdown>);
    expect(container.querySelector("img, [src]")).toBeNull();
    const anchor = [...container.querySelectorAll("a")].find((a) => a.textContent === label);
    expect(anchor?.getAttribute("href")).toBe(href);
  });
});

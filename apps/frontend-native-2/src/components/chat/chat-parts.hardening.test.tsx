import { ChatMessageToolUIPart } from "@sundew/jazz-schema";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { co } from "jazz-tools";
import { blocks, clearMark, mark, payloadRan, scriptVectors } from "@/components/markdown/script-free";
import { renderInWorkspace } from "@/test-support/router";
import { chatFixture, chatWrapper, testEnvironment } from "./chat-test-support";
import { RenderSourceDocumentPart, RenderSourceUrlPart } from "./chat-messages";
import { ChatMarkdown } from "./tools/chat-markdown";
import { RenderToolPart } from "./tools/render-tool-part";

const markup = `<img src=x onerror="${mark}"><script>${mark}</script>`;
const scriptUrls = [`javascript:${mark}`, ` JaVaScRiPt:${mark}`, "data:text/html,<script>x</script>", "vbscript:x", "file:///etc/passwd"];

afterEach(() => clearMark());

function expectScriptFree(container: HTMLElement) {
  expect(scriptVectors(container)).toEqual([]);
  expect(payloadRan()).toBe(false);
}

describe("cited pages run no script", () => {
  it.each(scriptUrls)("a source with the address %s is shown as text, not a link", (url) => {
    const { container } = render(<RenderSourceUrlPart url={url} title={markup} />);
    expect(container.querySelector("a")).toBeNull();
    expect(container.textContent).toBe(markup);
    expectScriptFree(container);
  });

  it.each([
    ["markup in the title", "https://example.com/a", markup],
    ["quotes that close the address", `https://example.com/" onclick="${mark}`, "t"],
    ["no title, markup in the address", `https://example.com/<script>${mark}</script>`, undefined],
  ])("an http(s) source with %s stays one plain link", (_, url, title) => {
    const { container } = render(<RenderSourceUrlPart url={url} title={title} />);
    const links = container.querySelectorAll("a");
    expect(links).toHaveLength(1);
    expect(links[0].getAttribute("href")).toMatch(/^https:\/\/example\.com\//);
    expect(links[0].textContent).toBe(title ?? url);
    expectScriptFree(container);
  });
});

describe("attachment names run no script", () => {
  it.each([markup, `"><svg onload="${mark}">`, `report.pdf<iframe src="javascript:${mark}">`])(
    "a cited document named %s shows its name as text",
    (filename) => {
      const { container } = render(<RenderSourceDocumentPart filename={filename} />);
      expect(container.textContent).toBe(filename);
      expectScriptFree(container);
    },
  );
});

describe("answer text runs no script", () => {
  it.each([
    markup,
    `[go](javascript:${mark})`,
    `[t](https://example.com "\\" onmouseover=\\"${mark}")`,
    `<a href="javascript:${mark}">x</a>`,
    "```js\n" + markup + "\n```",
  ])("%s", async (text) => {
    const { container } = renderInWorkspace(<ChatMarkdown>{text}</ChatMarkdown>);
    await waitFor(() => expect(blocks(container)).toBeGreaterThan(0));
    expectScriptFree(container);
  });
});

describe("tool results run no script", () => {
  it("web search results with script addresses and markup titles", async () => {
    const fixture = await chatFixture();
    const owner = fixture.chats.$jazz.owner;
    const json = (value: unknown) => co.plainText().create(JSON.stringify(value), owner);
    const result = (url: string) => ({ url, title: markup, author: markup, publishedDate: null, text: markup, highlights: [markup] });
    const part = ChatMessageToolUIPart.create(
      {
        type: "tool",
        typeName: "web_search",
        text: co.richText().create("", owner),
        toolCallId: "call_1",
        state: "output-available",
        input: null,
        output: null,
        inputV2: json({ query: markup, kind: "answer" }),
        outputV2: json({ answer: markup, results: [...scriptUrls, "https://example.com/ok"].map(result) }),
        errorText: "",
        providerExecuted: false,
      },
      owner,
    );
    const Wrapper = chatWrapper(fixture.me, testEnvironment(fixture));
    const { container } = renderInWorkspace(
      <Wrapper>
        <RenderToolPart toolPartId={part.$jazz.id} />
      </Wrapper>,
      `/app/${fixture.workspaceId}`,
    );
    const trigger = await screen.findByText("Answer search complete", {}, { timeout: 5000 });
    await act(async () => fireEvent.click(trigger));
    const hrefs = [...container.querySelectorAll("a[href]")].map((a) => a.getAttribute("href"));
    expect(hrefs).toEqual(["https://example.com/ok"]);
    expectScriptFree(container);
  });
});

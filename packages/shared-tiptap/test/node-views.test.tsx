import { act, cleanup, render, screen } from "@testing-library/react";
import { EditorContent } from "@tiptap/react";
import { useState } from "react";
import type { FileDisplayProps } from "../src/file/sundew-file.tsx";
import type { LinkRendererProps } from "../src/link/link-node.tsx";
import type { RichEditorOptions } from "../src/rich-editor-extensions.ts";
import { createTestEditor, storedHtmlOf, testOptions } from "./editor-fixture.ts";

let mounts = 0;

/** A link view that shows what it was given and counts how often it is created. */
function LinkProbe({ href, title, description, updateLink }: LinkRendererProps) {
  useState(() => ++mounts);
  return (
    <button type="button" data-testid="link" data-href={href} data-description={description} onClick={() => updateLink({ description: "Fetched" })}>
      {title}
    </button>
  );
}

function FileProbe({ fileId, node }: FileDisplayProps) {
  return <span data-testid="file" data-type={node.type.name}>{fileId === "" ? "(no id)" : fileId}</span>;
}

function viewOptions(homePageUrl?: string): RichEditorOptions {
  return { ...testOptions(), link: { linkRenderer: LinkProbe, homePageUrl }, fileUpload: { ...testOptions().fileUpload, fileDisplay: FileProbe } };
}

async function renderEditor(stored: string, options = viewOptions(), editable = true) {
  const editor = createTestEditor(stored, options);
  editor.setEditable(editable);
  await act(async () => {
    render(<EditorContent editor={editor} />);
  });
  return editor;
}

beforeEach(() => {
  mounts = 0;
});

// Unmount inside act before the fixture destroys the editors, so React sees every update.
afterEach(() => {
  act(() => cleanup());
});

describe("the link view", () => {
  test.each([
    ["every attribute", '<a href="https://a.example/x" data-description="About A">A</a>', ["https://a.example/x", "A", "About A"]],
    ["no title: the host name", '<a href="https://docs.example.com/p"></a>', ["https://docs.example.com/p", "docs.example.com", ""]],
  ])("is given the link's attributes with their fall-backs: %s", async (_name, anchor, [href, title, description]) => {
    await renderEditor(`<p>${anchor}</p>`);
    const link = screen.getByTestId("link");
    expect([link.dataset.href, link.textContent, link.dataset.description]).toEqual([href, title, description]);
  });

  test("a link without href is given the home page address", async () => {
    const editor = createTestEditor("<p></p>", viewOptions("https://home.example/"));
    editor.commands.insertContent({ type: "link", attrs: { title: "Home" } });
    await act(async () => {
      render(<EditorContent editor={editor} />);
    });
    expect(screen.getByTestId("link").dataset.href).toBe("https://home.example/");
  });

  test.each([
    ["an editable editor", true],
    ["a read-only editor", false],
  ])("updateLink writes into the document and re-creates the view, in %s", async (_name, editable) => {
    const editor = await renderEditor('<p><a href="https://a.example/x" data-description="">A</a></p>', viewOptions(), editable);
    expect(mounts).toBe(1);
    await act(async () => {
      screen.getByTestId("link").click();
    });
    expect(storedHtmlOf(editor)).toBe(
      '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://a.example/x" data-description="Fetched">A</a></p>',
    );
    expect(screen.getByTestId("link").dataset.description).toBe("Fetched");
    expect(mounts).toBe(2);
  });
});

describe("the attachment view", () => {
  test.each([
    ["with its identifier", '<sundew-file fileid="co_zFile1"></sundew-file>', "co_zFile1"],
    ["with an empty identifier when none was stored", "<sundew-file></sundew-file>", "(no id)"],
  ])("is given the node %s", async (_name, stored, shown) => {
    await renderEditor(stored);
    const file = screen.getByTestId("file");
    expect([file.textContent, file.dataset.type]).toEqual([shown, "sundewFile"]);
  });
});

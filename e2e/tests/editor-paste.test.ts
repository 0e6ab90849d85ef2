// Pasting into a note: source code becomes a highlighted code block, styled HTML loses its styles, a markdown
// link becomes one link, a pasted address shows its host and then its description and opens in the system's
// browser, pasted pictures and files become attachments (zoomed, downloaded into Downloads).
import assert from "node:assert/strict";
import http from "node:http";
import type { AddressInfo } from "node:net";
import { after, before, describe } from "node:test";
import { By, Key, type WebDriver } from "selenium-webdriver";
import { pageUrl, signUpWithPersonalWorkspace, visible, waitFor, withRunningApp } from "../src/index.ts";
import { withLocalServices } from "../src/local-services.ts";
import { downloadFromCard, fileCard, openedAddresses, pasteIntoNote, recordOpenedAddresses } from "../src/editor-clipboard.ts";
import { chord, intoEditor, NOTE_EDITOR, newNote, noteReads, storedHtml } from "../src/editor-notes.ts";

/** Thirty lines of Python with Windows line ends, as copied from another program. */
const PYTHON = Array.from({ length: 10 }, (_, i) =>
  [`def area_${i}(width, height):`, `    """Area of rectangle ${i}."""`, `    return width * height + ${i}`].join("\r\n"),
).join("\r\n");

const DESCRIPTION = "Tides, moorings and the harbour master's hours";

/** A web page on loopback whose description the back end reads. */
function startPageServer(): Promise<http.Server> {
  const server = http.createServer((_req, res) => {
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(`<!doctype html><html><head><title>Harbour guide</title><meta name="description" content="${DESCRIPTION}"></head><body>Harbour</body></html>`);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

/** How many elements of the open note match `css`. */
function countInNote(driver: WebDriver, css: string): Promise<number> {
  return driver.executeScript<number>("return document.querySelectorAll(arguments[0]).length;", `${NOTE_EDITOR} ${css}`);
}

describe("Pasting into a note", () => {
  withLocalServices("editor-paste");
  let pages: http.Server | undefined;
  let pagesUrl = "";
  before(async () => {
    pages = await startPageServer();
    pagesUrl = `http://127.0.0.1:${(pages.address() as AddressInfo).port}`;
  });
  after(() => {
    pages?.close();
  });

  const suite = withRunningApp("editor-paste");

  suite.step("a new user opens an empty note in the maximised window", async ({ driver }) => {
    await signUpWithPersonalWorkspace(driver, `paste.${Date.now()}@example.com`);
    // Wide enough for pictures at their full 400 pixels beside the notes list.
    await driver.manage().window().maximize();
    await newNote(driver);
  });

  suite.step('30 lines of Python pasted as plain text become one code block marked "py" with LF line ends', async ({ driver }) => {
    await intoEditor(driver);
    // The language model loads in the background after start; until it has, a paste stays text. Paste
    // again over the same text until the model answers, as a person would.
    await waitFor(
      "the pasted code to become a code block",
      async () => {
        if ((await countInNote(driver, "pre")) > 0) return true;
        await chord(driver, "a");
        await driver.actions({ async: true }).sendKeys(Key.BACK_SPACE).perform();
        await pasteIntoNote(driver, { text: PYTHON });
        await waitFor("the classifier's answer", async () => (await countInNote(driver, "pre")) > 0, { timeoutMs: 5_000 }).catch(() => false);
        return (await countInNote(driver, "pre")) > 0;
      },
      { timeoutMs: 90_000 },
    );
    const html = await storedHtml(driver);
    assert.equal((html.match(/<pre>/g) ?? []).length, 1, `one code block: ${html}`);
    assert.match(html, /<pre><code class="language-py">/);
    const code = await driver.executeScript<string>("return document.querySelector(arguments[0]).textContent;", `${NOTE_EDITOR} pre code`);
    assert.equal(code, PYTHON.replace(/\r\n/g, "\n"));
  });

  suite.step("styled HTML is pasted without any style attribute", async ({ driver }) => {
    await newNote(driver);
    await intoEditor(driver);
    await pasteIntoNote(driver, {
      text: "Warm words",
      html: '<p><span style="color: rgb(200, 0, 0); font-size: 20px">Warm</span> <strong style="font-weight: 900">words</strong></p>',
    });
    await noteReads(driver, ["Warm words"], "the pasted text", 10_000);
    const html = await storedHtml(driver);
    assert.doesNotMatch(html, /style/, `no style attribute: ${html}`);
    assert.match(html, /<strong>words<\/strong>/, `the bold kept as markup: ${html}`);
  });

  suite.step('"See [docs](address) now" becomes one link titled "docs"', async ({ driver }) => {
    await newNote(driver);
    await intoEditor(driver);
    await pasteIntoNote(driver, { text: `See [docs](${pagesUrl}/docs) now` });
    await visible(driver, `${NOTE_EDITOR} button`, "docs", 10_000);
    const html = await storedHtml(driver);
    const anchors = html.match(/<a [^>]*>[^<]*<\/a>/g) ?? [];
    assert.equal(anchors.length, 1, `one link: ${html}`);
    assert.match(anchors[0]!, new RegExp(`href="${pagesUrl}/docs"`));
    assert.match(anchors[0]!, />docs<\/a>$/);
    assert.match(html, /<p>See <a [^>]*>docs<\/a> now<\/p>/);
  });

  suite.step("a pasted address shows its host, then its description, and opens in the system's browser", async (app) => {
    const { driver } = app;
    const opened = recordOpenedAddresses(app);
    await newNote(driver);
    await intoEditor(driver);
    const address = `${pagesUrl}/guide`;
    await pasteIntoNote(driver, { text: address });
    const link = await visible(driver, `${NOTE_EDITOR} button`, "127.0.0.1", 10_000);
    await waitFor("the description to be stored in the note", async () => (await storedHtml(driver)).includes(`data-description="${DESCRIPTION}"`), {
      timeoutMs: 30_000,
    });
    const before = (await pageUrl(driver)).href;
    await link.click();
    await visible(driver, '[data-radix-popper-content-wrapper] p', DESCRIPTION);
    await (await visible(driver, "a", "Open Link")).click();
    await waitFor("the browser to be handed the address", () => openedAddresses(opened).includes(address), { timeoutMs: 20_000 });
    assert.equal((await pageUrl(driver)).href, before, "the page itself did not navigate");
  });

  suite.step('two pasted pictures show two "Uploading..." placeholders and end as two images, one zoomed', async ({ driver }) => {
    await newNote(driver);
    await intoEditor(driver);
    const placeholders = await pasteIntoNote(driver, {
      text: "harbour.png\nquay.png",
      files: [
        { name: "harbour.png", type: "image/png", picture: { width: 120, height: 80, colour: "#2a6fdb" } },
        { name: "quay.png", type: "image/png", picture: { width: 60, height: 90, colour: "#db8a2a" } },
      ],
    });
    assert.equal(placeholders, 2, "a placeholder for each picture");
    await waitFor("both pictures to show", async () => (await countInNote(driver, "figure img")) === 2, { timeoutMs: 30_000 });
    const captions = await driver.executeScript<string[]>(
      "return [...document.querySelectorAll(arguments[0])].map((c) => c.textContent.trim()).sort();",
      `${NOTE_EDITOR} figcaption`,
    );
    assert.deepEqual(captions, ["harbour.png", "quay.png"]);
    assert.equal((await storedHtml(driver)).match(/<sundew-file fileid="co_[^"]+"><\/sundew-file>/g)?.length, 2);
    assert.equal(
      await driver.executeScript<number>(
        "return [...document.querySelectorAll(arguments[0])].filter((s) => s.textContent === 'Uploading...').length;",
        `${NOTE_EDITOR} span`,
      ),
      0,
      "the placeholders are gone",
    );

    const picture = await visible(driver, `${NOTE_EDITOR} figure img`);
    await driver.actions({ async: true }).move({ origin: picture }).perform();
    const zoom = await visible(driver, 'button[aria-label="Zoom image"]');
    await zoom.click();
    const dialog = await visible(driver, '[role="dialog"]');
    await waitFor("the full-size picture", async () => {
      const shown = await dialog.findElements(By.css("img"));
      return shown.length > 0 && ((await shown[0]!.getAttribute("src")) ?? "").startsWith("blob:");
    }, { timeoutMs: 30_000 });
    const level = await dialog.findElement(By.css('[data-testid="zoom-level"]'));
    assert.equal(await level.getText(), "100%");
    await (await dialog.findElement(By.css('button[aria-label="Zoom in"]'))).click();
    await waitFor("the zoom to read 125%", async () => (await level.getText()) === "125%");
    await driver.actions({ async: true }).sendKeys(Key.ESCAPE).perform();
    await waitFor("the dialog to close", async () => (await driver.findElements(By.css('[role="dialog"]'))).length === 0);
  });

  suite.step('a pasted file shows as a card whose "Download" writes it into Downloads', async (app) => {
    const { driver } = app;
    await newNote(driver);
    await intoEditor(driver);
    const content = "rope\nfenders\nboat hook\n";
    await pasteIntoNote(driver, { files: [{ name: "packing-list.txt", type: "text/plain", text: content }] });
    await fileCard(driver, "packing-list.txt");
    const saved = await downloadFromCard(app, "packing-list.txt");
    assert.equal(saved, content);
  });
});

// How the program draws what it shows but does not edit: the start page preloads the code boxes' highlighter; an
// answer with a short "js" fence shows coloured code, its mailto: link goes to the system's mail handler, and its
// image is a link that loads nothing until it is opened; the signed-in settings menu draws its icons at 1.25rem,
// the theme item's purple like the others.
import assert from "node:assert/strict";
import http from "node:http";
import type { AddressInfo } from "node:net";
import { after, before, describe } from "node:test";
import { By, Key } from "selenium-webdriver";
import { answerHolding, askAssistant, PROMPT } from "../src/chat-column.ts";
import { installRecordingBrowser, type RecordingBrowser } from "../src/desktop-links.ts";
import { syncReaderOfPage } from "../src/frame-chat.ts";
import { pageUrl, settingsItem, signUpWithPersonalWorkspace, visible, waitFor, withRunningApp } from "../src/index.ts";
import { withLocalServices } from "../src/local-services.ts";
import { authUserByEmail } from "../src/signin-program.ts";

/** A server on loopback that counts the requests for its picture, which the page must never make by itself. */
function pictureServer() {
  const requests: string[] = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url ?? "");
    res.writeHead(200, { "content-type": "image/gif" }).end();
  });
  return {
    requests,
    start: () => new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve)),
    url: (path: string) => `http://127.0.0.1:${(server.address() as AddressInfo).port}${path}`,
    stop: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

describe("Rendering in the chat and the frame", () => {
  withLocalServices("chat-rendering");
  let browser: RecordingBrowser | undefined;
  const suite = withRunningApp("chat-rendering", () => ({
    prepare: (run) => {
      browser = installRecordingBrowser(run);
    },
  }));
  const pictures = pictureServer();
  before(() => pictures.start());
  after(() => pictures.stop());
  const member = `render.${Date.now()}@example.com`;

  suite.step("the start page preloads the chunk of the code boxes' highlighter", async (app) => {
    await app.pageLoaded();
    // The program's own scheme leaves no resource-timing entries, so the check reads what the page asks to preload.
    const preloads = await app.inPage<{ href: string; highlighter: boolean }[]>(`
      const links = [...document.head.querySelectorAll('link[rel="modulepreload"]')];
      return Promise.all(links.map(async (link) => ({
        href: link.href,
        highlighter: (await (await fetch(link.href)).text()).includes("highlightAuto"),
      })));
    `);
    const highlighter = preloads.filter((preload) => preload.highlighter);
    assert.equal(highlighter.length, 1, `one preload holds the highlighter: ${JSON.stringify(preloads)}`);
    assert.match(highlighter[0]!.href, /^app:\/\/localhost\/assets\/.+\.js$/);
  });

  suite.step("the signed-in settings menu draws its icons and cog at 1.25rem, the theme item's purple too", async (app) => {
    await signUpWithPersonalWorkspace(app.driver, member);
    await visible(app.driver, '[data-testid="note-panel"] .ProseMirror', undefined, 30_000);
    await settingsItem(app.driver, "Restart");
    const drawn = await app.inPage<{ cog: number[]; items: { label: string; size: number[]; color: string }[] }>(`
      const size = (svg) => { const box = svg.getBoundingClientRect(); return [box.width, box.height]; };
      const cog = document.querySelector('button[aria-label="Settings"] svg');
      const items = [...document.querySelectorAll('[role="menuitem"]')]
        .filter((item) => item.querySelector("svg"))
        .map((item) => {
          const icon = item.querySelector("svg");
          return { label: item.textContent.trim(), size: size(icon), color: getComputedStyle(icon).color };
        });
      return { cog: size(cog), items };
    `);
    assert.deepEqual(drawn.cog, [20, 20], "the cog");
    const labels = drawn.items.map((item) => item.label);
    for (const expected of ["Account", "Workspaces", "Sign out", "Set Light", "Restart", "Shutdown"]) {
      assert.ok(labels.some((label) => label.startsWith(expected)), `${expected} among ${JSON.stringify(labels)}`);
    }
    for (const item of drawn.items) assert.deepEqual(item.size, [20, 20], `the icon of ${item.label}`);
    const restart = drawn.items.find((item) => item.label === "Restart")!;
    const theme = drawn.items.find((item) => item.label.startsWith("Set "))!;
    assert.equal(theme.color, restart.color, "the theme item's icon has the items' purple");
    assert.notEqual(restart.color, await app.inPage<string>(`return getComputedStyle(document.querySelector('[role="menuitem"]')).color;`), "the purple is not the text colour");
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor("the menu to close", async () => (await app.driver.findElements(By.css('[role="menu"]'))).length === 0);
  });

  suite.step("an answer with a js fence shows coloured code; its image is a link that loads nothing", async (app) => {
    const showChat = await waitFor("the Show Chat strip", async () => (await app.driver.findElements(By.xpath("//button[normalize-space()='Show Chat']")))[0]);
    await showChat.click();
    await visible(app.driver, PROMPT, undefined, 30_000);
    await askAssistant(app.driver, "Find notes about birthday");
    await answerHolding(app.driver, "I found no note");

    const workspaceId = (await pageUrl(app.driver)).pathname.split("/")[2]!;
    const owner = await authUserByEmail(member);
    assert.ok(owner, "the member is known to the authentication service");
    const sync = await syncReaderOfPage(app);
    try {
      await sync.rewriteLastAnswer(
        workspaceId,
        owner.id,
        [
          "Here is the code:",
          "",
          "```js",
          "const answer = 42; // six times seven",
          "```",
          "",
          `Write to [the team](mailto:team@example.com) and see ![the chart](${pictures.url("/chart.gif?of=notes")}).`,
        ].join("\n"),
      );
    } finally {
      await sync.close();
    }
    const colours = await waitFor(
      "the code box to be coloured",
      async () => {
        const found = await app.inPage<string[]>(`
          const answer = [...document.querySelectorAll('[data-role="assistant"]')].at(-1);
          return [...(answer?.querySelectorAll("pre code span") ?? [])].map((span) => getComputedStyle(span).color);
        `);
        return new Set(found).size > 1 ? found : undefined;
      },
      { timeoutMs: 30_000 },
    );
    // "const" is a keyword, drawn in the code boxes' keyword colour (#b14adb).
    assert.ok(colours.includes("rgb(177, 74, 219)"), `the keyword colour among ${JSON.stringify(colours)}`);
    const answer = await app.inPage<{ label: string; images: number; imageLink: string | null }>(`
      const answer = [...document.querySelectorAll('[data-role="assistant"]')].at(-1);
      return {
        label: answer.querySelector("pre")?.closest(".not-prose")?.querySelector("span")?.textContent ?? "",
        images: answer.querySelectorAll("img, picture, [src]").length,
        imageLink: [...answer.querySelectorAll("a")].find((a) => a.textContent === "the chart")?.getAttribute("href") ?? null,
      };
    `);
    assert.equal(answer.label, "js", "the code box is labelled as the fence was");
    assert.equal(answer.images, 0, "the answer holds no image");
    assert.equal(answer.imageLink, pictures.url("/chart.gif?of=notes"), "the image is a link to its address");
    await new Promise((resolve) => setTimeout(resolve, 1_000));
    assert.deepEqual(pictures.requests, [], "nothing asked for the picture");
  });

  suite.step("the answer's mailto: link goes to the system's mail handler and the page stays", async (app) => {
    const url = await app.driver.getCurrentUrl();
    const before = browser!.opened().length;
    const link = await app.driver.findElement(By.xpath("(//*[@data-role='assistant'])[last()]//a[normalize-space()='the team']"));
    assert.equal(await link.getAttribute("href"), "mailto:team@example.com");
    await link.click();
    await waitFor("the system's handler to be asked", () => browser!.opened().length > before, { timeoutMs: 20_000 });
    assert.deepEqual(browser!.opened().slice(before), ["mailto:team@example.com"]);
    assert.equal(await app.driver.getCurrentUrl(), url);
  });
});

// Pasting into the open note as the web view's paste event delivers it, and a system URL handler that writes down
// the addresses the program hands to it.
import fs from "node:fs";
import path from "node:path";
import { By, type WebDriver } from "selenium-webdriver";
import type { RunningApp } from "./app.ts";
import { NOTE_EDITOR } from "./editor-notes.ts";
import { waitFor } from "./wait.ts";

/** A file on the clipboard: its text content, or a picture drawn in the page (`picture` = width x height). */
export interface ClipboardFile {
  name: string;
  type: string;
  text?: string;
  picture?: { width: number; height: number; colour: string };
}

export interface ClipboardContent {
  text?: string;
  html?: string;
  files?: ClipboardFile[];
}

/**
 * Pastes `content` at the open note's caret through a paste event carrying those clipboard flavours, as the
 * web view sends one for Control+V. Resolves to the number of "Uploading..." placeholders right after it.
 */
export async function pasteIntoNote(driver: WebDriver, content: ClipboardContent): Promise<number> {
  const script = `
    const [selector, content] = arguments;
    const root = document.querySelector(selector);
    if (!root) throw new Error("no note editor");
    const data = new DataTransfer();
    if (content.text !== undefined) data.setData("text/plain", content.text);
    if (content.html !== undefined) data.setData("text/html", content.html);
    for (const file of content.files ?? []) {
      let body = file.text ?? "";
      if (file.picture) {
        const canvas = document.createElement("canvas");
        canvas.width = file.picture.width;
        canvas.height = file.picture.height;
        const context = canvas.getContext("2d");
        context.fillStyle = file.picture.colour;
        context.fillRect(0, 0, canvas.width, canvas.height);
        body = await new Promise((resolve) => canvas.toBlob(resolve, file.type));
      }
      data.items.add(new File([body], file.name, { type: file.type }));
    }
    root.focus();
    root.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    return [...root.querySelectorAll("span")].filter((span) => span.textContent === "Uploading...").length;
  `;
  const outcome = await driver.executeAsyncScript<{ value?: number; error?: string }>(
    `const done = arguments[arguments.length - 1];
     (async () => { ${script} })
       .apply(null, [...arguments].slice(0, -1))
       .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`,
    NOTE_EDITOR,
    content,
  );
  if (outcome.error !== undefined) throw new Error(`pasting in the page failed: ${outcome.error}`);
  return outcome.value ?? 0;
}

/**
 * Makes a recorder the desktop's default handler of web addresses for this run (a desktop entry and the
 * user's default-applications list, as a browser's installation would); resolves to the file it appends
 * every address it is given to.
 */
export function recordOpenedAddresses(app: RunningApp): string {
  const { dataHome, configHome, root } = app.run.folders;
  const record = path.join(root, "opened-addresses.txt");
  const recorder = path.join(root, "record-address.sh");
  fs.writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`, { mode: 0o755 });
  const applications = path.join(dataHome, "applications");
  fs.mkdirSync(applications, { recursive: true });
  fs.writeFileSync(
    path.join(applications, "sundew-e2e-browser.desktop"),
    [
      "[Desktop Entry]",
      "Type=Application",
      "Name=Address recorder",
      `Exec=${recorder} %u`,
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;",
      "NoDisplay=true",
      "",
    ].join("\n"),
  );
  fs.writeFileSync(
    path.join(configHome, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=sundew-e2e-browser.desktop\nx-scheme-handler/https=sundew-e2e-browser.desktop\n",
  );
  return record;
}

/** The addresses the recorder was given so far. */
export function openedAddresses(record: string): string[] {
  return fs.existsSync(record) ? fs.readFileSync(record, "utf8").split("\n").filter(Boolean) : [];
}

/** Waits until the open note shows the card of an attached file named `name`. */
export async function fileCard(driver: WebDriver, name: string, timeoutMs = 30_000): Promise<void> {
  await waitFor(
    `the card of ${name}`,
    () =>
      driver.executeScript<boolean>(
        "return [...document.querySelectorAll(arguments[0])].some((s) => s.textContent === arguments[1]);",
        `${NOTE_EDITOR} span`,
        name,
      ),
    { timeoutMs },
  );
}

/**
 * Presses "Download" on the card of `name` in the open note and resolves to the text it writes into the
 * run's Downloads folder.
 */
export async function downloadFromCard(app: RunningApp, name: string, driver: WebDriver = app.driver): Promise<string> {
  const file = path.join(app.run.folders.home, "Downloads", name);
  fs.rmSync(file, { force: true });
  const card = `//span[text()=${xpathText(name)}]/ancestor::*[.//button[normalize-space()="Download"]][1]//button[normalize-space()="Download"]`;
  await (await waitFor(`the card of ${name} to offer "Download"`, async () => (await driver.findElements(By.xpath(card)))[0])).click();
  return waitFor("the file to be written", () => (fs.existsSync(file) ? fs.readFileSync(file, "utf8") : undefined), { timeoutMs: 20_000 });
}

function xpathText(text: string): string {
  return text.includes('"') ? `concat("${text.split('"').join(`", '"', "`)}")` : `"${text}"`;
}

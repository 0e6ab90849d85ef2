// Files from the desktop: Control+O in a note opens a file input whose chosen file is uploaded and shows as the
// note's card; a file dragged out of another program and dropped onto the window leaves the application where
// it was.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe } from "node:test";
import { By } from "selenium-webdriver";
import { dragFiles, startDragSource } from "../src/desktop-files.ts";
import { chord, intoEditor, NOTE_EDITOR, newNote, storedHtml } from "../src/editor-notes.ts";
import { downloadFromCard, fileCard } from "../src/editor-clipboard.ts";
import { signUpWithPersonalWorkspace, startPage, waitFor, withLocalServices, withRunningApp } from "../src/index.ts";

describe("Files from the desktop", () => {
  withLocalServices("desktop-files");
  const suite = withRunningApp("desktop-files", () => ({
    prepare: (run) => {
      run.env.SUNDEW_LOG = "info";
    },
  }));

  suite.step("a new user opens an empty note", async ({ driver }) => {
    await signUpWithPersonalWorkspace(driver, `files.${Date.now()}@example.com`);
    await newNote(driver);
  });

  suite.step("Control+O opens a file input; the file set on it is uploaded and shows as the note's card", async (app) => {
    const { driver } = app;
    const content = "charts\ntide tables\nflares\n";
    const chosen = path.join(app.run.folders.home, "chart-table.txt");
    fs.writeFileSync(chosen, content);
    // Under WebDriver the web view answers a file input's chooser itself (it offers nothing); the input the
    // editor opens is put into the document, so that WebDriver's own file setting can reach it.
    await driver.executeScript(`
      const click = HTMLInputElement.prototype.click;
      HTMLInputElement.prototype.click = function () {
        if (this.type === "file" && !this.isConnected) {
          this.setAttribute("data-e2e-chooser", String(++window.__e2eChoosers));
          this.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0";
          document.body.appendChild(this);
        }
        return click.call(this);
      };
      window.__e2eChoosers = 0;`);
    await intoEditor(driver);
    await chord(driver, "o");
    const input = await waitFor("the editor's file input", async () => (await driver.findElements(By.css("input[data-e2e-chooser]")))[0]);
    assert.equal(await input.getAttribute("type"), "file");
    assert.deepEqual(await driver.executeScript("return [arguments[0].multiple, arguments[0].accept];", input), [false, ""], "one file of any type");
    assert.equal(await driver.executeScript("return window.__e2eChoosers;"), 1, "one input per press");
    await input.sendKeys(chosen);
    await fileCard(driver, "chart-table.txt");
    assert.equal((await storedHtml(driver)).match(/<sundew-file fileid="co_[^"]+"><\/sundew-file>/g)?.length, 1, "one attachment in the note");
    assert.equal((await driver.findElements(By.css("input[data-e2e-chooser]"))).length, 0, "the input is removed once its file is taken");
    assert.equal(await downloadFromCard(app, "chart-table.txt"), content, "the uploaded bytes are the file's");
  });

  suite.step("a file dragged from another program and dropped onto the window or the note leaves the application and the note as they were", async (app) => {
    const { driver } = app;
    const window = await app.mainWindow();
    const dropped = path.join(app.run.folders.home, "dropped-in.txt");
    fs.writeFileSync(dropped, "not for the window\n");
    const address = `file://${dropped}`;
    const before = await storedHtml(driver);
    const mark = `doc-${Date.now()}`;
    await driver.executeScript(
      `window.__documentMark = arguments[0];
       window.__drops = 0;
       window.addEventListener("drop", () => window.__drops++, true);`,
      mark,
    );
    const source = await startDragSource(app, [dropped]);
    const geometry = await app.x11.geometry(window);
    const editor = await (await driver.findElement(By.css(NOTE_EDITOR))).getRect();
    const refused = () => fs.readFileSync(app.logFile, "utf8").includes(`refused to leave the application for ${address}`);
    const targets = [
      // The empty part of the notes list: nothing of the page takes the drop, so the web view would open the
      // file in the window; the shell refuses that.
      { what: "the window", at: { x: geometry.x + Math.round(geometry.width * 0.8), y: geometry.y + Math.round(geometry.height * 0.85) }, arrived: refused },
      // The editor takes the drop (the page sees it) and ignores it.
      { what: "the note", at: { x: Math.round(geometry.x + editor.x + editor.width / 2), y: Math.round(geometry.y + editor.y + 20) }, arrived: async () => (await driver.executeScript<number>("return window.__drops;")) > 0 },
    ];
    for (const { what, at, arrived } of targets) {
      assert.equal(await dragFiles(app, source, at), "end dropped", `the drop onto ${what} was taken`);
      await waitFor(`the drop onto ${what} to arrive`, arrived, { timeoutMs: 10_000 });
      // Time for anything else the drop would start (a load of the file, an edit) to happen.
      await new Promise((r) => setTimeout(r, 1500));
      assert.ok((await driver.getCurrentUrl()).startsWith(startPage), `still on ${startPage} after the drop onto ${what}: ${await driver.getCurrentUrl()}`);
      assert.equal(await driver.executeScript("return window.__documentMark;"), mark, `the document was not replaced by the drop onto ${what}`);
      assert.equal(await storedHtml(driver), before, `nothing was put into the note by the drop onto ${what}`);
    }
  });
});

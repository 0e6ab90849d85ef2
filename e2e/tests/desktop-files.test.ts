// Files from the desktop: Control+O in a note opens a file input whose chosen file is uploaded and shows as the
// note's card, under WebDriver and, started as a person starts it, through the desktop's own chooser; a file
// dragged out of another program and dropped onto the window leaves the application where it was.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe } from "node:test";
import { By } from "selenium-webdriver";
import { dragFiles, startDragSource } from "../src/desktop-files.ts";
import { chord, intoEditor, NOTE_EDITOR, newNote, shutdown, startAgainDriven, storedHtml } from "../src/editor-notes.ts";
import { downloadFromCard, fileCard } from "../src/editor-clipboard.ts";
import { shellBinary, signUpWithPersonalWorkspace, windowTitle, startPage, waitFor, withLocalServices, withRunningApp } from "../src/index.ts";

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
    // What the page saw of each drag: how many drag events reached it, where the last one was, and whether
    // anything of the page took it (a cancelled dragover), for the failure message.
    await driver.executeScript(
      `window.__documentMark = arguments[0];
       window.__drops = 0;
       window.__drag = { over: 0, last: "" };
       window.addEventListener("drop", () => window.__drops++, true);
       window.addEventListener("dragover", (e) => {
         const t = e.target instanceof Element ? e.target : null;
         window.__drag.over++;
         window.__drag.last = (t ? t.tagName.toLowerCase() + (t.className && typeof t.className === "string" ? "." + t.className.trim().split(/\\s+/).slice(0, 3).join(".") : "") : String(e.target)) +
           " at " + e.clientX + "," + e.clientY + (e.defaultPrevented ? ", taken by the page" : "");
       });`,
      mark,
    );
    const source = await startDragSource(app, [dropped]);
    const geometry = await app.x11.geometry(window);
    const editor = await (await driver.findElement(By.css(NOTE_EDITOR))).getRect();
    const refused = () => fs.readFileSync(app.logFile, "utf8").includes(`refused to leave the application for ${address}`);
    // A point of the window where nothing of the page takes a drop (the editor's area grows with the note).
    const empty = await driver.executeScript<{ x: number; y: number } | null>(`
      for (const fy of [0.85, 0.95, 0.75, 0.65]) for (const fx of [0.8, 0.9, 0.7, 0.3, 0.1]) {
        const x = Math.round(innerWidth * fx), y = Math.round(innerHeight * fy);
        // Clear of anything editable all around, so that a layout moved by a few pixels keeps it clear.
        const clear = [[0, 0], [-24, 0], [24, 0], [0, -24], [0, 24]].every(([dx, dy]) => {
          const at = document.elementFromPoint(x + dx, y + dy);
          return at && !at.closest("[contenteditable], input, textarea");
        });
        if (clear) return { x, y };
      }
      return null;`);
    assert.ok(empty, "a part of the window outside the editor");
    const targets = [
      // The empty part of the notes list: nothing of the page takes the drop, so the web view would open the
      // file in the window; the shell refuses that.
      { what: "the window", at: { x: geometry.x + empty.x, y: geometry.y + empty.y }, arrived: refused },
      // The editor takes the drop (the page sees it) and ignores it.
      { what: "the note", at: { x: Math.round(geometry.x + editor.x + editor.width / 2), y: Math.round(geometry.y + editor.y + 20) }, arrived: async () => (await driver.executeScript<number>("return window.__drops;")) > 0 },
    ];
    const seen = () => driver.executeScript<{ over: number; last: string }>("const d = window.__drag; window.__drag = { over: 0, last: '' }; return d;");
    const unchanged = async (what: string) => {
      assert.ok((await driver.getCurrentUrl()).startsWith(startPage), `still on ${startPage} after the drop onto ${what}: ${await driver.getCurrentUrl()}`);
      assert.equal(await driver.executeScript("return window.__documentMark;"), mark, `the document was not replaced by the drop onto ${what}`);
      assert.equal(await storedHtml(driver), before, `nothing was put into the note by the drop onto ${what}`);
    };
    for (const { what, at, arrived } of targets) {
      // The web view can lose a desktop drop: GTK reports the drag leaving just before the drop, the view
      // ends the drag on a zero-delay timer from that, and a drop that reaches it after the timer has run is
      // let go (the page saw the drag, then nothing). Such a drag is tried again, up to three times; the
      // program must be unchanged after each.
      const missed: string[] = [];
      for (let attempt = 1; attempt <= 3; attempt++) {
        await seen();
        assert.equal(await dragFiles(app, source, at), "end dropped", `the drop onto ${what} was taken`);
        const came = await waitFor(`the drop onto ${what} to arrive`, arrived, { timeoutMs: 10_000 }).then(() => true, () => false);
        const saw = await seen();
        if (came) break;
        missed.push(`attempt ${attempt}: the page saw ${saw.over} dragover events, the last on ${saw.last || "nothing"}; drag source: ${source.events().slice(-3).join(" | ")}`);
        await unchanged(what);
      }
      assert.ok(missed.length < 3, `the drop onto ${what} arrived in one of three drags:\n${missed.join("\n")}`);
      // Time for anything else the drop would start (a load of the file, an edit) to happen.
      await new Promise((r) => setTimeout(r, 1500));
      await unchanged(what);
    }
  });

  suite.step("started without WebDriver, Control+O in the note opens the desktop's file chooser; the file chosen there is uploaded", async (app) => {
    const content = "soundings\nbuoys\nleading lights\n";
    const chosen = path.join(app.run.folders.home, "sea-chart.txt");
    fs.writeFileSync(chosen, content);
    // Where the note's editor is in the window: the program opens the same newest note at the same place.
    const window = await app.mainWindow();
    const editor = await (await app.driver.findElement(By.css(NOTE_EDITOR))).getRect();
    const inEditor = { x: Math.round(editor.x + editor.width / 2), y: Math.round(editor.y + Math.min(editor.height / 2, 40)) };
    await shutdown(app, app.driver);
    await waitFor("the window to go", async () => (await app.x11.windowsTitled(windowTitle)).length === 0, { timeoutMs: 10_000 });

    // As a person starts it: no automation, so the web view asks the shell for a chooser.
    const log = app.run.logFile("by-itself");
    const program = app.run.start("by-itself", shellBinary, [], { logFile: log, env: { SUNDEW_LOG: "debug" } });
    const logged = () => (fs.existsSync(log) ? fs.readFileSync(log, "utf8") : "");
    const byItself = await app.mainWindow(30_000);
    const chooser = await waitFor(
      "the desktop's file chooser",
      async () => {
        // Until the page has opened the note, a click and Control+O reach nothing that opens a chooser.
        const g = await app.x11.geometry(byItself);
        await app.x11.xdotool("mousemove", String(g.x + inEditor.x), String(g.y + inEditor.y));
        await app.x11.xdotool("click", "1");
        await app.x11.press("ctrl+o");
        return waitFor("a chooser window", async () => (await app.x11.windowsTitled("Open File"))[0], { timeoutMs: 3_000 }).catch(() => undefined);
      },
      { timeoutMs: 60_000, intervalMs: 500 },
    );
    assert.equal(await app.x11.pidOf(chooser), program.pid, "the chooser is the program's own");
    // The chooser's location field takes a typed path; Enter opens it.
    await app.x11.activate(chooser);
    await app.x11.press("ctrl+l");
    await app.x11.xdotool("type", "--delay", "20", chosen);
    // Enter opens the typed file (once the field has taken the whole path).
    await waitFor(
      "the chooser to take the file and close",
      async () => {
        await app.x11.press("Return");
        return waitFor("the chooser to close", async () => (await app.x11.windowsTitled("Open File")).length === 0, { timeoutMs: 2_000 }).catch(() => false);
      },
      { timeoutMs: 15_000 },
    );
    await waitFor("the shell to hand the file to the page", () => logged().includes("file chooser: 1 file chosen"), { timeoutMs: 10_000 });
    // Time for the attachment to be stored and reach the sync server before the program is ended (it has
    // no orderly exit to wait for without WebDriver).
    await new Promise((r) => setTimeout(r, 10_000));
    await program.stop();

    // Started again under WebDriver: the note holds both files, the chosen one with its bytes.
    const driver = await startAgainDriven(app);
    try {
      await fileCard(driver, "sea-chart.txt", 90_000);
      await fileCard(driver, "chart-table.txt");
      assert.equal((await storedHtml(driver)).match(/<sundew-file fileid="co_[^"]+"><\/sundew-file>/g)?.length, 2, "two attachments in the note");
      assert.equal(await downloadFromCard(app, "sea-chart.txt", driver), content);
    } finally {
      await driver.quit().catch(() => undefined);
    }
  });
});

// A workspace of many notes: the notes list draws the cards near its window and more as it is scrolled; a first
// search, while "Open note" reads the notes, shows under "Loading..." how many of the workspace's notes it has
// read, and the rows once it is built.
import assert from "node:assert/strict";
import { describe } from "node:test";
import { createNotes, noteTitle } from "../../bench/lib/workspace-probes.ts";
import { signUpWithPersonalWorkspace, visible, waitFor, withLocalServices, withRunningApp } from "../src/index.ts";
import { chord, shutdownAndStartAgain } from "../src/editor-notes.ts";

/** Notes written besides the workspace's first one: enough that reading them takes seconds. */
const WRITTEN = 150;

/** Records every state of the dialog's progress bar from now on, [read, total, its name] or null for none, per change. */
const RECORD_PROGRESS = `
  window.e2eProgress = [];
  const record = () => {
    const bar = document.querySelector('[role="progressbar"]');
    const state = bar ? [Number(bar.getAttribute("aria-valuenow")), Number(bar.getAttribute("aria-valuemax")),
      document.getElementById(bar.getAttribute("aria-labelledby"))?.textContent ?? null] : null;
    const last = window.e2eProgress[window.e2eProgress.length - 1];
    if (JSON.stringify(state) !== JSON.stringify(last ?? null)) window.e2eProgress.push(state);
  };
  new MutationObserver(record).observe(document.body, { subtree: true, childList: true, attributes: true });`;

describe("Open note on a first search of many notes", () => {
  withLocalServices("open-note-reading");
  const suite = withRunningApp("open-note-reading");
  let workspaceId = "";

  suite.step(`a new workspace gets ${WRITTEN} notes, kept by the sync server`, async (app) => {
    workspaceId = await signUpWithPersonalWorkspace(app.driver, `reading.${Date.now()}@example.com`);
    await visible(app.driver, '[data-testid="note-panel"] .ProseMirror', undefined, 30_000);
    await app.inPage(createNotes(workspaceId, 1, WRITTEN, 120_000));
  });

  suite.step("the notes list draws the cards that fill its window, and the rest as it is scrolled to its end", async (app) => {
    // [cards drawn, blank cards still loading, how far the last card reaches below the list's bottom, the list's height].
    const list = () =>
      app.driver.executeScript<[number, number, number, number]>(`
        const viewport = document.querySelector('[role="tabpanel"] [data-radix-scroll-area-viewport]');
        const cards = [...document.querySelectorAll('[role="tabpanel"] [role="link"][data-entry-id]')];
        const blank = document.querySelectorAll('[role="tabpanel"] div[aria-hidden].min-h-16').length;
        const box = viewport.getBoundingClientRect();
        const last = cards[cards.length - 1];
        return [cards.length, blank, last ? last.getBoundingClientRect().bottom - box.bottom : 0, box.height];`);
    const [first, , beyond, height] = await waitFor("the first cards to be drawn", async () => {
      const state = await list();
      return state[0] > 0 && state[1] === 0 ? state : undefined;
    });
    assert.ok(beyond > 0, "the cards fill the list");
    assert.ok(beyond < height, `only the cards near the window are drawn (${first} of ${WRITTEN + 1}, reaching ${beyond} px below a list of ${height} px)`);
    const all = await waitFor(
      "every note's card, scrolling to the list's end",
      async () => {
        await app.driver.executeScript(`
          const viewport = document.querySelector('[role="tabpanel"] [data-radix-scroll-area-viewport]');
          viewport.scrollTop = viewport.scrollHeight;`);
        const [cards] = await list();
        return cards === WRITTEN + 1 ? cards : undefined;
      },
      { timeoutMs: 120_000, intervalMs: 250 },
    );
    assert.equal(all, WRITTEN + 1);
  });

  suite.step("after a restart the search shows its reading of every note, then finds the oldest one", async (app) => {
    const driver = await shutdownAndStartAgain(app, app.driver);
    try {
      await visible(driver, '[data-testid="note-panel"] .ProseMirror', undefined, 60_000);
      await driver.executeScript(RECORD_PROGRESS);
      await chord(driver, "p");
      const input = await visible(driver, 'input[placeholder="Select note"]');
      // A note's title is its first paragraph up to the first punctuation mark.
      const oldest = noteTitle(1).split(":")[0]!;
      await input.sendKeys(oldest);
      const rows = () => driver.executeScript<string[]>('return [...document.querySelectorAll("[cmdk-item]")].map((row) => row.textContent);');
      await waitFor("the oldest note to lead the results", async () => (await rows())[0] === oldest, { timeoutMs: 120_000 }).catch(async (error) => {
        throw new Error(`${error}; rows ${JSON.stringify(await rows())}; bar ${JSON.stringify(await driver.executeScript("return window.e2eProgress;"))}`);
      });
      const states = await driver.executeScript<([number, number, string | null] | null)[]>("return window.e2eProgress;");
      const shown = states.filter((state) => state !== null);
      assert.ok(shown.length > 0, "a progress bar was shown");
      const total = WRITTEN + 1;
      for (const [read, max, label] of shown) {
        assert.equal(max, total, "the bar counts every note of the workspace");
        assert.equal(label, "Loading...", 'the bar is named by "Loading..."');
        assert.ok(read >= 0 && read <= max, `${read} of ${max}`);
      }
      const reads = shown.map(([read]) => read);
      assert.deepEqual(reads, [...reads].sort((a, b) => a - b), "the count only grows");
      assert.ok(reads.some((read) => read > 0 && read < total), `the bar moved while the notes were read (${reads.join(", ")})`);
      assert.equal(states.at(-1), null, "the bar is gone once the rows show");
    } finally {
      await driver.quit();
    }
  });
});
